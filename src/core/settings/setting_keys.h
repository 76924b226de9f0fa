#pragma once

#include <array>

// The keys of `app_settings` rows, in one place: every reader and writer names a row
// through these. The access token is no setting: it lives in the credential store under
// kAccessToken and never enters the table.
namespace kelmor::setting_keys {

inline constexpr const char *kThemeMode = "ui_theme_mode";
inline constexpr const char *kLocale = "ui_locale";
inline constexpr const char *kPhotoQualityProfile = "photo_quality_profile";

inline constexpr const char *kSyncBaseUrl = "sync_base_url";
inline constexpr const char *kSyncMode = "sync_mode";
inline constexpr const char *kSyncIntervalMinutes = "sync_interval_minutes";
inline constexpr const char *kSyncCursor = "sync_cursor";
inline constexpr const char *kSyncUserId = "sync_user_id";
inline constexpr const char *kSyncOrgId = "sync_org_id";
inline constexpr const char *kSyncIsAdmin = "sync_is_admin";
inline constexpr const char *kSyncIsManager = "sync_is_manager";
inline constexpr const char *kSyncAccountEmail = "sync_account_email";
inline constexpr const char *kSyncMustChangePassword = "sync_must_change_password";
inline constexpr const char *kSyncDeviceId = "sync_device_id";
inline constexpr const char *kSyncLogoContentHash = "sync_logo_content_hash";
// The server company the device was bound to (sign-in, joining, the company binding)
// while the local company that stands for it is still to be decided by the first pull
// that reaches the end of the company's changes.
inline constexpr const char *kSyncCompanyToAdopt = "sync_company_to_adopt";
// The local company row that stands for the server company the device is bound to: set
// whenever a session with a company is stored, settled by the binding, gone at sign-out.
// While it names a row, that row cannot be deleted on this device.
inline constexpr const char *kSyncCompanyRowId = "sync_company_row_id";
// The company in use on the device when its session with a company was stored, before the
// pull that may bring newer companies: the one that becomes the company's row.
inline constexpr const char *kSyncCompanyInUseAtBinding = "sync_company_in_use_at_binding";
// This device's companies that became the bound company's row, with their values the row
// did not take (a JSON list), until the sync screen has told the user.
inline constexpr const char *kSyncCompaniesJoinedNote = "sync_companies_joined_note";
// Followed by a company id that was folded into another row or re-keyed: the id of the
// row it became. A form still open on the old id saves to that row.
inline constexpr const char *kCompanyMovedPrefix = "company_moved:";
// "1" while the credential store may still hold a token that is no session: its delete
// at sign-out failed, or a newer token could only be kept in memory. A start then
// ignores whatever token the store holds; the next token the store takes clears it.
inline constexpr const char *kSyncStoredTokenRevoked = "sync_stored_token_revoked";
// The device's session with the sync server, stated once: a sign-out removes the first two
// groups, and a restore carries all three from the database it replaces into the restored
// one (`SyncConfigStore::carrySessionIn`), since the token lives outside the database.
// Who the device is signed in as, and for which organisation.
inline constexpr std::array kSyncSessionAccountKeys{
    kSyncOrgId, kSyncUserId, kSyncDeviceId, kSyncAccountEmail, kSyncIsAdmin, kSyncIsManager, kSyncMustChangePassword};
// What the session knows of its organisation's rows in this database: where its pull
// stands and which company row stands for the organisation.
inline constexpr std::array kSyncSessionDataKeys{kSyncCursor, kSyncCompanyToAdopt, kSyncCompanyRowId,
                                                 kSyncCompanyInUseAtBinding, kSyncLogoContentHash};
// The server the token is for and whether the credential store's token is disowned: a
// sign-out keeps them.
inline constexpr std::array kSyncTokenKeys{kSyncBaseUrl, kSyncStoredTokenRevoked};
inline constexpr const char *kDeviceOwnerAccount = "device_owner_account";
// The address of the device on the local network that last answered this one's exchange,
// as the user typed it; never the pairing code.
inline constexpr const char *kPeerLastAddress = "peer_last_address";
// Followed by the user id, or by "anonymous".
inline constexpr const char *kForeignDocumentsCleanedPrefix = "foreign_documents_cleaned:";
// Followed by a document type's stored name: the id of the last draft of that type this
// device made to be handed out again as a new document while it stays untouched. Rows
// carry no device, and this row never travels, so a received draft is never named here.
inline constexpr const char *kReusableDraftPrefix = "reusable_draft:";
inline constexpr const char *kDiagnosticWriteProbe = "__diagnostic_write_probe__";

// The credential store's entry of the sync access token.
inline constexpr const char *kAccessToken = "sync_access_token";

} // namespace kelmor::setting_keys
