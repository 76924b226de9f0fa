#include "features/pdf/presentation/missing_blocks_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "features/documents/domain/translate.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

void showMissingBlocksDialog(QWidget *parent, DocumentType type, const QList<DocumentBlock> &blocks,
                             std::function<void(DocumentBlock)> openBlock)
{
    const Translate translate = appTranslate();
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("missingBlocksDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString titleText = translate(QStringLiteral("missingRequiredFields"));
    dialog->setWindowTitle(titleText);
    dialog->setMinimumWidth(320);
    dialog->setMaximumWidth(560);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *title = new QLabel(titleText, dialog);
    title->setObjectName(QStringLiteral("missingBlocksTitle"));
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::TitleLarge);
    layout->addWidget(title);

    // The list scrolls when a type misses many blocks on a low window.
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    // The callback is shared by the rows; the dialog owns it.
    auto shared = std::make_shared<std::function<void(DocumentBlock)>>(std::move(openBlock));
    QPushButton *firstEdit = nullptr;
    for (DocumentBlock block : blocks) {
        auto *row = new QWidget(rows);
        row->setObjectName(QStringLiteral("missingBlock_") + documentBlockStorage(block));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new ElidedLabel(DocumentBlockLabels::label(block, translate, type), row);
        label->setObjectName(QStringLiteral("missingBlockLabel"));
        auto *edit = new QPushButton(translate(QStringLiteral("editBlock")), row);
        edit->setObjectName(QStringLiteral("missingBlockEdit"));
        edit->setProperty("block", documentBlockStorage(block));
        setButtonKind(edit, ButtonKind::Text);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(edit);
        rowsLayout->addWidget(row);
        QObject::connect(edit, &QPushButton::clicked, dialog, [dialog, shared, block] {
            // Copied first: opening the block may take the dialog's parent away.
            const std::function<void(DocumentBlock)> open = *shared;
            dialog->accept();
            if (open)
                open(block);
        });
        if (!firstEdit)
            firstEdit = edit;
    }
    rowsLayout->addStretch();
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(translate(QStringLiteral("cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, ButtonKind::Filled);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    if (firstEdit)
        firstEdit->setFocus();
    else
        cancel->setFocus();
    dialog->open();
}

} // namespace kelmor
