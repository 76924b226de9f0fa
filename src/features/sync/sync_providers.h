#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class AutoSyncCoordinator;
class CompanyAdminState;
class CompanyLogoSyncService;
class CompanyPublisher;
class CredentialStore;
class PeerHostController;
class PeerLinkController;
class PeerRepository;
class SyncConfigStore;
class SyncController;
class SyncService;
class SyncSessionGate;

// What synchronisation offers the features above it: the stored session, the sync
// cycle and its controller, and the exchange with another device on the local network.
// The composition root (src/app) gives each provider its factory.
struct SyncProviders {
    Provider<CredentialStore> credentialStoreProvider;
    Provider<SyncConfigStore> syncConfigStoreProvider;
    Provider<SyncSessionGate> syncSessionGateProvider;
    // Sign-in and out, company binding and the sync cycle; files received by hash go to
    // the data root's "sync_blobs".
    // The company hooks tie it to the local profiles: the server's company and logo are
    // adopted at sign-in; after each pull the only company becomes active and the
    // active company's changed logo is published.
    Provider<SyncService> syncServiceProvider;
    // Publishes and adopts the company logo by content hash.
    Provider<CompanyLogoSyncService> companyLogoSyncProvider;
    // The screens' way into synchronisation: visible runs, their state, the account.
    Provider<SyncController> syncControllerProvider;
    // Whether the signed-in account administers the selected company.
    Provider<CompanyAdminState> isCompanyAdminProvider;
    // Publishes the company form's profile and logo for an administrator.
    Provider<CompanyPublisher> companyPublisherProvider;
    // Automatic runs on resume, regained network, completed document and interval.
    Provider<AutoSyncCoordinator> autoSyncCoordinatorProvider;
    // The row and file store of the exchange with another device on the local network,
    // one for the process: the host and the client share it.
    Provider<PeerRepository> peerRepositoryProvider;
    // Access for other devices on this one: open until closed or the end of the process,
    // closed while a restore replaces the data.
    Provider<PeerHostController> peerHostControllerProvider;
    // One exchange at a time with another device.
    Provider<PeerLinkController> peerLinkControllerProvider;
};

} // namespace kelmor
