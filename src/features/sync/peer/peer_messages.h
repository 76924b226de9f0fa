#pragma once

#include "features/sync/peer/peer_sync_service.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace kelmor {

// A peer that this device does not exchange with; the text is the user's message.
class PeerRefusal : public std::runtime_error {
public:
    explicit PeerRefusal(const QString &text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The host speaks another version of the exchange.
class PeerIncompatible : public PeerRefusal {
public:
    PeerIncompatible();
};
// This device has no company, so the host's cannot be compared.
class PeerNoCompanyHere : public PeerRefusal {
public:
    PeerNoCompanyHere();
};
// The host has no company.
class PeerNoCompanyThere : public PeerRefusal {
public:
    PeerNoCompanyThere();
};
// The host works for another company.
class PeerDifferentCompany : public PeerRefusal {
public:
    PeerDifferentCompany();
};

// The address as the user typed it, made a URL: trimmed, "http://" in front when no
// scheme is given, port 47615 when none is named. An empty text stays empty.
QString normalizePeerAddress(const QString &address);
// The address as the user typed it, trimmed, to be kept for the next exchange: a user
// name or password written into it is left out, so nothing secret is kept.
QString peerAddressToKeep(const QString &address);

// What the user reads for a failure of opening access or of an exchange.
QString readablePeerError(const std::exception_ptr &failure);

// "Принимаем записи (100 из 250)" and the like; `busy` shows the counts.
QString peerStageLabel(std::optional<PeerSyncStage> stage, bool busy, int done, int total);

// The result of a run in one line, naming only what moved.
QString peerSummaryLine(const PeerSyncSummary &summary);

} // namespace kelmor
