#pragma once

#include "core/widgets/tappable_frame.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/presentation/widgets/list_card_actions_menu.h"

#include <QColor>
#include <QList>

#include <functional>

class QLabel;

namespace kelmor {

class ClampedLabel;
class ListCardPill;

// A card of a document's ordered list (a defect, a stage): a 4 px bar along the left
// edge, a header of facts with the actions menu at its end, the title (at most three
// lines) and a row of pills. The whole card is one button (click, Return, Space).
class ChildListCard : public TappableFrame {
    Q_OBJECT
public:
    struct Content {
        std::function<QColor(const QWidget *)> barColor;
        QList<QWidget *> header; // the card takes ownership
        QString title;
        QList<ListCardPill *> pills; // the card takes ownership
    };

    ChildListCard(Content content, ListCardActionsMenu::Options actions, std::function<void()> onTap,
                  QWidget *parent = nullptr);

    ListCardActionsMenu *actionsMenu() const { return m_menu; }
    ClampedLabel *titleLabel() const { return m_title; }
    QList<ListCardPill *> pills() const { return m_pills; }
    QColor barColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor(const QWidget *)> m_barColor;
    ListCardActionsMenu *m_menu = nullptr;
    ClampedLabel *m_title = nullptr;
    QList<ListCardPill *> m_pills;
};

// What a defect or stage card does: tap and edit open the editor.
struct ChildCardActions {
    std::function<void()> tap, edit, remove, photos, moveUp, moveDown;
};

// The card of a defect: "Defect #n", its category, its severity pill (not for an empty
// or "none" severity), the description, and pills for photos, comment and recommendation.
class DefectCard : public ChildListCard {
    Q_OBJECT
public:
    DefectCard(const Defect &defect, int position, int count, int photoCount, ChildCardActions actions,
               QWidget *parent = nullptr);

    QString defectId() const { return m_defectId; }
    // Whether a severity pill is shown.
    bool showsSeverity() const { return m_showsSeverity; }

private:
    QString m_defectId;
    bool m_showsSeverity = false;
};

// The card of an inspection stage: "Stage #n", the title, and pills for photos, comment
// and conclusion; the bar is always the inspection act's colour.
class StageCard : public ChildListCard {
    Q_OBJECT
public:
    StageCard(const InspectionStage &stage, int position, int count, int photoCount, ChildCardActions actions,
              QWidget *parent = nullptr);

    QString stageId() const { return m_stageId; }

private:
    QString m_stageId;
};

} // namespace kelmor
