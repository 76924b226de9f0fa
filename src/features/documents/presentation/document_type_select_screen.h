#pragma once

#include "core/widgets/tappable_frame.h"
#include "features/documents/domain/document_type.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

class QGridLayout;
class QScrollArea;

namespace kelmor {

class ClampedLabel;
class ErrorDetailsDialog;
class IconTile;
class KelmorAppBar;
class NavButton;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// One choice of the type list: an accent bar along its left edge and, centred in the rest
// as one group, the type's icon tile with its title beside it (on two lines when one is
// too narrow). A click, Return, Enter or Space runs the action while the tile is enabled.
class DocumentTypeTile : public TappableFrame {
    Q_OBJECT
public:
    DocumentTypeTile(DocumentType type, std::function<void()> onTap, QWidget *parent = nullptr);

    DocumentType type() const { return m_type; }
    IconTile *iconTile() const { return m_tile; }
    ClampedLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    DocumentType m_type;
    QWidget *m_bar = nullptr;
    IconTile *m_tile = nullptr;
    ClampedLabel *m_title = nullptr;
};

// Where every new document begins ("/documents/new"): the four types as tiles over the
// home destinations, each as tall as its content (at least 88): two side by side where
// each has the width its title needs on one line, else one under another; at most the
// content width of other screens together, centred, and scrolled when the window is too
// short.
// Choosing one asks the creation service for a document and opens its overview on top.
// With a type from a direct link the screen shows only progress, creates at once and
// replaces the navigation stack with the overview. While a creation runs, the tiles are
// disabled and further requests are ignored. A failure is journalled and shown with the
// database's self-check; after a direct link the user then lands on the dashboard.
class DocumentTypeSelectScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinTileHeight = 88;

    DocumentTypeSelectScreen(std::optional<DocumentType> initialType, CoreProviders &core, DocumentProviders &documents,
                             Navigator &navigator, QWidget *parent = nullptr);

    // Asks for a document of the type and opens it; ignored while a creation runs.
    void create(DocumentType type, bool fromDeepLink = false);
    bool isBusy() const { return m_busy; }

    QList<DocumentTypeTile *> tiles() const { return m_tiles; }
    QList<NavButton *> destinationButtons() const { return m_destinations; }
    KelmorAppBar *appBar() const { return m_appBar; }
    // The error dialog while it is open.
    ErrorDetailsDialog *errorDialog() const { return m_dialog; }

    // The outcomes of the running creation; not for other callers.
    void creationSucceeded(const QString &documentId, bool fromDeepLink);
    void creationFailed(const QString &details, bool fromDeepLink);

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildTileList();
    QWidget *buildDestinations();
    void setBusy(bool busy);
    // Puts the tiles in as many columns as the list's width holds.
    void updateTileColumns();
    void retranslate();

    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_busy = false;
    KelmorAppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_tileList = nullptr;
    QGridLayout *m_tileGrid = nullptr;
    int m_tileColumns = 0;
    QList<DocumentTypeTile *> m_tiles;
    QList<NavButton *> m_destinations;
    ErrorDetailsDialog *m_dialog = nullptr;
};

} // namespace kelmor
