#pragma once

#include "features/documents/domain/document_record.h"
#include "features/documents/domain/photo_routes.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kelmor {

class LoadStatePages;
class DocumentBlockNavBarLoader;
class KelmorAppBar;
class Navigator;
class PhotoGroupSection;
struct CoreProviders;
struct DocumentProviders;

// "/documents/:id/photos": one photo group on a screen of its own (a defect's with
// `defectId`, a stage's with `stageId`, else the document's general photographs). It
// reads the document once for the title and the general group's layout: a defect report
// calls its general photographs "Condition before defect inspection", marks new ones
// "pre_defect_inspection" and puts the add button under the comment. The general group
// has the block navigation bar at the bottom.
class PhotoGroupScreen : public QWidget {
    Q_OBJECT
public:
    PhotoGroupScreen(PhotoGroupRef group, CoreProviders &core, DocumentProviders &documents, Navigator &navigator,
                     QWidget *parent = nullptr);

    const PhotoGroupRef &group() const { return m_group; }
    bool isLoaded() const { return m_loaded; }
    KelmorAppBar *appBar() const { return m_appBar; }
    // None until the document has been read.
    PhotoGroupSection *section() const { return m_section; }
    DocumentBlockNavBarLoader *navBar() const { return m_navBar; }

    // The title: the defect's or stage's group, else by the document's type.
    static QString titleKey(const PhotoGroupRef &group, const std::optional<DocumentRecord> &document);

    // Called by the running read; not for other callers.
    void showLoaded(std::optional<DocumentRecord> document);

protected:
    void changeEvent(QEvent *event) override;

private:
    PhotoGroupRef m_group;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    std::optional<DocumentRecord> m_document;
    bool m_loaded = false;
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    PhotoGroupSection *m_section = nullptr;
    DocumentBlockNavBarLoader *m_navBar = nullptr;
};

} // namespace kelmor
