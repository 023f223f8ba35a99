#pragma once

#include <QFont>
#include <QPointer>
#include <QString>

#include <Qsci/qsciscintilla.h>

#include <cstdint>

class QWidget;

// The editing component of a text window: one QScintilla editor, child of its host window.
// Positions and lengths are 0-based character positions of the text. Before Create (and when it
// failed) the wrapper is inert: reads give empty texts and zeros.
class ScinWrap {
public:
    ScinWrap();
    ~ScinWrap();
    ScinWrap(const ScinWrap&) = delete;
    ScinWrap& operator=(const ScinWrap&) = delete;

    // Creates the component in host; 0 on success.
    int32_t Create(QWidget* host);
    void Destroy();
    QsciScintilla* editor() const { return m_sci.data(); }

    // Replaces the whole text, even in a read-only component (which stays read-only).
    void SetText(const QString& text);
    QString GetText() const;
    int32_t GetLength() const;
    void SetReadOnly(bool readOnly);
    bool GetReadOnly() const;
    void SetWordWrap(bool wrap);
    bool GetWordWrap() const;

    void SetSelStart(int32_t pos);
    int32_t GetSelStart() const;
    void SetSelEnd(int32_t pos);
    int32_t GetSelEnd() const;
    void SetSelLength(int32_t n);
    int32_t GetSelLength() const;
    QString GetSelText() const;
    void SetCurrentPos(int32_t pos);
    int32_t GetCurrentPos() const;
    void DeleteSelection();
    void InsertText(int32_t pos, const QString& text);

    // Searches from start to end (0 = the start / the end of the text) and selects the match
    // (or collapses the selection to the top); the match position or -1. Backwards searches
    // find the last match in the range.
    int32_t FindText(const QString& what, int32_t start, int32_t end, int32_t flags,
                     bool backwards);

    // Writes the text followed by CR LF, replacing the file only when all of it was written.
    // False with the error text on failure.
    bool SaveToFile(const QString& path, QString& errorText) const;
    // The bytes SaveToFile writes.
    QByteArray FileBytes() const;

    QString GetClassName() const { return QStringLiteral("Scintilla"); }
    // 0 none, 1 horizontal, 2 vertical, 3 both.
    void SetScrollBars(int32_t mode);
    void SetFocus();

    QFont Font;
    // Applies Font to the default style.
    void SetFont();

private:
    long charToPos(int32_t ch) const;
    int32_t posToChar(long pos) const;

    // Guarded: the host may delete the component with its other children first.
    QPointer<QsciScintilla> m_sci;
};
