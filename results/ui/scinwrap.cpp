/*
 * Wraps one Scintilla editor so that callers work in characters while Scintilla works in UTF-8
 * bytes. Positions going in pass through charToPos and positions coming out through posToChar; a
 * method that sends a raw position to the editor must do the same. Create builds the editor and
 * must come before any call that should have an effect, and Destroy or the host's own deletion
 * makes the wrapper inert again. Searching and saving both start from GetText, the whole text as a
 * QString.
 */
#include "results/ui/scinwrap.h"

#include "common/cp1252.h"
#include "common/filewrite.h"
#include "results/reportwindowinfo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

ScinWrap::ScinWrap() {
    // Set before any editor exists; Create applies it through SetFont.
    Font.setPointSize(10);
}

ScinWrap::~ScinWrap() {
    Destroy();
}

int32_t ScinWrap::Create(QWidget* host) {
    // A second Create replaces the editor, so its text and settings are lost and must be set
    // again.
    Destroy();
    m_sci = new QsciScintilla(host);
    // charToPos, posToChar and InsertText rely on the document being UTF-8.
    m_sci->setUtf8(true);
    m_sci->setEolMode(QsciScintilla::EolWindows);
    m_sci->setSelectionForegroundColor(Qt::white);
    m_sci->setSelectionBackgroundColor(Qt::blue);
    m_sci->setMarginWidth(0, 0);
    m_sci->setMarginWidth(1, 0);
    // Both bars start hidden; SetScrollBars turns them on.
    m_sci->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0L);
    m_sci->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 0L);
    // The window's Edit menu owns these keys. Unbound only in Scintilla's key map they would
    // still be claimed by the editor's command set before the menu sees them, and do nothing.
    const int menuKeys[] = {
        (Qt::CTRL | Qt::Key_A).toCombined(), (Qt::CTRL | Qt::Key_C).toCombined(),
        (Qt::CTRL | Qt::Key_V).toCombined(), (Qt::CTRL | Qt::Key_X).toCombined(),
        (Qt::CTRL | Qt::Key_Z).toCombined()};
    const auto isMenuKey = [&menuKeys](int key) {
        return std::find(std::begin(menuKeys), std::end(menuKeys), key) != std::end(menuKeys);
    };
    // A command can hold two keys, so both are tested, and a command keeps whichever one is not a
    // menu key.
    for (QsciCommand* command : m_sci->standardCommands()->commands()) {
        if (isMenuKey(command->key())) {
            command->setKey(0);
        }
        if (isMenuKey(command->alternateKey())) {
            command->setAlternateKey(0);
        }
    }
    SetFont();
    return 0;
}

void ScinWrap::Destroy() {
    // If the host has already deleted the editor, the guarded pointer is null and this delete does
    // nothing.
    delete m_sci;
    m_sci = nullptr;
}

// Turns a character position into a byte position, held within the text. In "aéb" the é takes two
// bytes, so character 2 is byte 3.
long ScinWrap::charToPos(int32_t ch) const {
    if (m_sci == nullptr || ch <= 0) {
        return 0;
    }
    const long len = m_sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // SCI_POSITIONRELATIVE answers 0 for a position outside the document, which would send a too
    // large ch to the top instead of the end.
    if (ch >= GetLength()) {
        return len;
    }
    return m_sci->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL,
                                static_cast<long>(ch));
}

int32_t ScinWrap::posToChar(long pos) const {
    if (m_sci == nullptr || pos <= 0) {
        return 0;
    }
    return static_cast<int32_t>(
        m_sci->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0UL, pos));
}

void ScinWrap::SetText(const QString& text) {
    if (m_sci == nullptr) {
        return;
    }
    // Scintilla ignores changes to a read-only document, so the flag is lifted for the replacement
    // and then put back.
    const bool ro = m_sci->isReadOnly();
    m_sci->setReadOnly(false);
    m_sci->setText(text);
    m_sci->setReadOnly(ro);
}

QString ScinWrap::GetText() const {
    return m_sci != nullptr ? m_sci->text() : QString();
}

int32_t ScinWrap::GetLength() const {
    if (m_sci == nullptr) {
        return 0;
    }
    // The byte length converted to characters: "aéb" has 4 bytes and gives 3.
    return posToChar(m_sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void ScinWrap::SetReadOnly(bool readOnly) {
    if (m_sci != nullptr) {
        m_sci->setReadOnly(readOnly);
    }
}

bool ScinWrap::GetReadOnly() const {
    return m_sci != nullptr && m_sci->isReadOnly();
}

void ScinWrap::SetWordWrap(bool wrap) {
    if (m_sci != nullptr) {
        m_sci->setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    }
}

bool ScinWrap::GetWordWrap() const {
    return m_sci != nullptr && m_sci->wrapMode() == QsciScintilla::WrapWord;
}

// Set the start before the end: Scintilla moves the other end along when the two would cross.
void ScinWrap::SetSelStart(int32_t pos) {
    if (m_sci != nullptr) {
        m_sci->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONSTART, charToPos(pos));
    }
}

int32_t ScinWrap::GetSelStart() const {
    return m_sci != nullptr
               ? posToChar(m_sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART))
               : 0;
}

void ScinWrap::SetSelEnd(int32_t pos) {
    if (m_sci != nullptr) {
        m_sci->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONEND, charToPos(pos));
    }
}

int32_t ScinWrap::GetSelEnd() const {
    return m_sci != nullptr
               ? posToChar(m_sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))
               : 0;
}

void ScinWrap::SetSelLength(int32_t n) {
    // Counted from the present start, so SetSelStart must come first. Start 5 and n = 3 put the
    // end at 8; an end beyond the text is held at its last position.
    SetSelEnd(GetSelStart() + n);
}

int32_t ScinWrap::GetSelLength() const {
    return GetSelEnd() - GetSelStart();
}

QString ScinWrap::GetSelText() const {
    if (m_sci == nullptr || GetSelLength() == 0) {
        return QString();
    }
    return m_sci->selectedText();
}

// Moves the caret but not the anchor, so the text between the two becomes selected.
void ScinWrap::SetCurrentPos(int32_t pos) {
    if (m_sci != nullptr) {
        m_sci->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, charToPos(pos));
    }
}

int32_t ScinWrap::GetCurrentPos() const {
    return m_sci != nullptr ? posToChar(m_sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS))
                            : 0;
}

void ScinWrap::DeleteSelection() {
    if (m_sci != nullptr) {
        m_sci->removeSelectedText();
    }
}

void ScinWrap::InsertText(int32_t pos, const QString& text) {
    if (m_sci != nullptr) {
        // charToPos turns a negative pos into 0, so Scintilla's special meaning of -1, the caret
        // position, cannot be reached from here. The text is passed as a C string and ends at its
        // first NUL.
        m_sci->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, charToPos(pos),
                             text.toUtf8().constData());
    }
}

int32_t ScinWrap::FindText(const QString& what, int32_t start, int32_t end, int32_t flags,
                           bool backwards) {
    if (m_sci == nullptr) {
        return -1;
    }
    const QString text = GetText();
    const int32_t len = static_cast<int32_t>(text.size());
    // The bounds may come in either order: start 10 and end 3 search 3 to 10. An end of 0 stands
    // for the text's length, so 0 and 0 cover everything.
    const int32_t from = std::min(start, end == 0 ? len : end);
    const int32_t to = std::max(start, end == 0 ? len : end);
    int32_t found = -1;
    if (backwards) {
        // Searches forward again and again and keeps the last hit. For "ab" in "abab" it finds 0,
        // goes on from 1, finds 2, goes on from 3 and stops, giving 2. Stepping by one character
        // also finds matches that overlap.
        for (int32_t p = FindInText(text, what, from, to, flags); p >= 0;
             p = FindInText(text, what, p + 1, to, flags)) {
            found = p;
        }
    } else {
        found = FindInText(text, what, from, to, flags);
    }
    // Without a match both ends are 0, which clears the selection and puts the caret at the top.
    // Callers must tell a miss by -1, since 0 is a valid match position.
    const int32_t fStart = found >= 0 ? found : 0;
    const int32_t fEnd = found >= 0 ? found + static_cast<int32_t>(what.size()) : 0;
    m_sci->SendScintilla(QsciScintillaBase::SCI_SETSEL,
                         static_cast<unsigned long>(charToPos(fStart)), charToPos(fEnd));
    SetCurrentPos(fEnd);
    return found;
}

QByteArray ScinWrap::FileBytes() const {
    return toCp1252OrUtf8(GetText() + QStringLiteral("\r\n"));
}

bool ScinWrap::SaveToFile(const QString& path, QString& errorText) const {
    // A link of the user's stays his: the text goes to the file it leads to, which is the one he
    // opened or named.
    const QString target = WhereLinksLead(path);
    const QFileInfo info(target);
    // The target is used only when it differs from path, exists and is not itself a link;
    // otherwise the save goes to path as given.
    const bool through = target != path && info.exists() && !info.isSymLink();
    return SaveWholeFile(through ? target : path, FileBytes(), &errorText);
}

void ScinWrap::SetScrollBars(int32_t mode) {
    if (m_sci == nullptr) {
        return;
    }
    const bool h = mode == 1 || mode == 3;
    if (h) {
        // With tracking on, Scintilla widens the scroll range to the longest line it has displayed
        // but does not shrink it. Starting from 1 keeps the bar from offering empty space beside
        // short lines.
        m_sci->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1L);
        m_sci->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1L);
    }
    m_sci->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, h ? 1L : 0L);
    m_sci->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, (mode == 2 || mode == 3) ? 1L : 0L);
}

void ScinWrap::SetFocus() {
    if (m_sci != nullptr) {
        m_sci->setFocus();
    }
}

void ScinWrap::SetFont() {
    if (m_sci != nullptr) {
        m_sci->setFont(Font);
    }
}
