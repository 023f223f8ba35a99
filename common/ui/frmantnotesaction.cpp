/*
 * Shows two read-only texts with a question below them and records which of three answers was
 * given. The question comes from NotesActionPrompt, which also settles how the first two buttons
 * are captioned, so it runs before they are made. Buttons and keys all end in answerWith, which
 * stores the code and closes the dialog for the caller to read through answer(). The answer starts
 * as Cancel, so a window closed in some other way reports Cancel.
 */
#include "common/ui/frmantnotesaction.h"

#include "common/dialogport.h"
#include "model/reporttexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmAntNotesAction::frmAntNotesAction(const QString& targetName, const QString& currentNotes,
                                     const QString& existingNotes, QWidget* parent)
    : QDialog(parent), m_answer(mb::Cancel) {
    setObjectName(QStringLiteral("frmAntNotesAction"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(AddInstanceSuffix(QStringLiteral("Antenna Notes")));
    // F1 explains the notes, not the window the question stands over.
    setProperty("helpContextId", 19);
    auto* layout = new QVBoxLayout(this);
    // The boxes take stretch 1 and the labels none, so both texts share the spare height equally.
    const auto addText = [this, layout](const QString& caption, const QString& name,
                                        const QString& text) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(name == QStringLiteral("txtSource")
                                 ? QStringLiteral("Label1")
                                 : QStringLiteral("lblExistingFile"));
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        auto* box = new QPlainTextEdit(text, this);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(label);
        layout->addWidget(box, 1);
    };
    addText(QStringLiteral("Current Antenna Notes"), QStringLiteral("txtSource"), currentNotes);
    addText(QStringLiteral("Existing antenna notes for ") + targetName, QStringLiteral("txtTarget"),
            existingNotes);
    bool existingOnly = false;
    // existingOnly goes in as false and is read again for the captions below. When set, the
    // buttons offer to delete or retain the existing file, but still answer mb::Yes and mb::No.
    m_prompt =
        new QLabel(NotesActionPrompt(targetName, currentNotes, existingNotes, existingOnly), this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);
    auto* row = new QHBoxLayout;
    m_yes = new QPushButton(
        existingOnly ? QStringLiteral("Delete Existing File") : QStringLiteral("&Yes"), this);
    m_yes->setObjectName(QStringLiteral("cmdYes"));
    m_no = new QPushButton(
        existingOnly ? QStringLiteral("Retain Existing File") : QStringLiteral("&No"), this);
    m_no->setObjectName(QStringLiteral("cmdNo"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {m_yes, m_no, m_cancel}) {
        // With autoDefault off, Enter presses none of the buttons.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(m_yes, &QPushButton::clicked, this, [this] { answerWith(mb::Yes); });
    connect(m_no, &QPushButton::clicked, this, [this] { answerWith(mb::No); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answerWith(mb::Cancel); });
    resize(320, 420);
}

// Closes with accept() for each answer, Cancel included, so the dialog's own result code tells
// nothing; callers must look at answer().
void frmAntNotesAction::answerWith(int code) {
    m_answer = code;
    accept();
}

// Y, N and C (or Escape) answer from anywhere in the window.
void frmAntNotesAction::keyPressEvent(QKeyEvent* event) {
    // Upper-casing makes y and Y the same answer.
    const QString t = event->text().toUpper();
    if (t == QStringLiteral("Y")) {
        answerWith(mb::Yes);
    } else if (t == QStringLiteral("N")) {
        answerWith(mb::No);
    } else if (t == QStringLiteral("C") || event->key() == Qt::Key_Escape) {
        // Escape is caught here because QDialog would otherwise reject the dialog itself, past
        // answerWith.
        answerWith(mb::Cancel);
    } else {
        QDialog::keyPressEvent(event);
    }
}
