#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;

// What a creation of the demo set did: `created` is false when a demo set was already
// present and nothing was written. The counts are the documents and the directory rows
// (company, clients, machine, defect templates) written: 2 and 6, or 0 and 0.
struct DemoDataResult {
    bool created = false;
    int documentCount = 0;
    int directoryRowCount = 0;
};

// A small fixed set of directory rows and two draft documents for trying the
// application without typing data first, and its removal. Demo rows carry is_demo = 1
// (companies, clients, equipment, employees, defect_templates, documents) and ids
// beginning "demo-"; the defects, stages and signatures of the demo documents belong to
// the set through their document. The set is written and removed with plain statements:
// no change recording, so it never reaches the sync server.
class DemoDataService : public QObject {
    Q_OBJECT
public:
    explicit DemoDataService(AppDatabase &database, QObject *parent = nullptr);

    // True when any demo company, client, machine, defect template or document is
    // present, soft-deleted rows included.
    QCoro::Task<bool> exists();
    // Writes the 18 rows of the set in one transaction, all with the same local time as
    // created_at and updated_at; does nothing when a demo set is present.
    QCoro::Task<DemoDataResult> createDemoData();
    // Deletes outright every demo row with every child row of the demo documents (a
    // defect, photo or PDF the user added to one included) in one transaction, then the
    // documents' PDF files and their "generated" and "documents" folders. A user's row
    // that refers to a demo row keeps its reference. Returns the rows removed from the
    // six marked tables. A file that cannot be removed fails the call after the rows are
    // gone and every other file was tried.
    QCoro::Task<int> deleteDemoData();

Q_SIGNALS:
    // A creation wrote the set or a removal deleted rows (also when removing their files
    // failed after): whatever shows the local data must read it again.
    void dataChanged();

private:
    AppDatabase &m_database;
};

} // namespace kelmor
