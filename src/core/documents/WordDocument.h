#pragma once
// A Word document (.docx) worked on in its XML, with the operations the documents of the
// desk use of a word processor: a selection that a search selects and typing replaces,
// paragraphs, backspace, font name and size of what is typed next, alignment, exact line
// spacing, grid snapping and list numbering of paragraphs.
//
// The text searched is the text of each paragraph: Word writes a placeholder such as
// "[RSVCODE]" in several runs when it was edited piecewise, so a search matches the runs'
// texts joined and an edit maps back to the runs it touches; a replacement keeps the
// formatting of the first character it replaces. The body is searched first, then the
// headers and footers; text boxes are paragraphs of their own where they stand.
#include "core/documents/OoxmlPackage.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace pugi { class xml_node; }

class WordDocument
{
public:
    enum class Align { Left, Center, Right, Justify };
    struct Pos
    {
        int para = 0;
        int off = 0;
    };
    // One run as written: its text, font (east-Asian font when it has one) and size in points (0: not set).
    struct RunInfo
    {
        QString text;
        QString font;
        double size = 0;
    };

    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument &) = delete;
    WordDocument &operator=(const WordDocument &) = delete;

    // Opens a .docx; false with the reason in error (not a package, no document part,
    // a DOCTYPE in a part, XML that does not parse).
    bool open(const QString &file, QString *error = nullptr);
    bool openPackage(OoxmlPackage package, QString *error = nullptr);
    // Writes the document under a new name (temporary file and rename) and keeps that name.
    bool saveAs(const QString &file, QString *error = nullptr);
    bool save(QString *error = nullptr);
    QString fileName() const { return m_fileName; }
    // The package as it would be saved now.
    const OoxmlPackage &package();

    // ---- selection --------------------------------------------------------------------
    // Collapses the selection at the start of the document.
    void homeKey();
    // Searches forward from the end of the selection, not case-sensitive; with wrap the
    // search goes on from the document start up to where it began. Selects a match.
    bool find(const QString &text, bool wrap = true);
    // Whether the text stands anywhere in the document (not case-sensitive), as a find from
    // the start would tell; the selection stays where it is.
    bool contains(const QString &text) const;
    // Replaces every occurrence in the document (not case-sensitive); the count replaced.
    // A CR or LF in the replacement starts a new paragraph. The selection goes to the start.
    int replaceAll(const QString &findText, const QString &replacement);
    // Types over the selection: CR, LF or CR LF start a new paragraph, a vertical tab
    // (character 11) is a line break. The typed text takes the formatting of the first
    // selected character with the font set since the selection was made.
    void typeText(const QString &text);
    void typeParagraph();
    // A piece of a typed line: its text and the size in points it is typed in (0: the size
    // set before).
    struct Piece
    {
        QString text;
        double size = 0;
    };
    // Types lines with a paragraph break between two, each line piece by piece: what typeText,
    // setFontSize and typeParagraph called in that order would do, lines between two breaks
    // made in one step each.
    void typeLines(const std::vector<std::vector<Piece>> &lines);
    // Deletes the selection, or the character before the cursor (joining paragraphs at a paragraph start).
    void typeBackspace();
    // Font of the text typed from now on (east-Asian and Latin names alike).
    void setFontName(const QString &name);
    void setFontSize(double points);
    // Size in points at the start of the selection.
    double fontSize() const;
    // Paragraph settings of the selection's paragraphs (the cursor's paragraph when nothing
    // is selected); a paragraph typed next keeps them.
    void setAlignment(Align align);
    void setLineSpacingExact(double points);
    void setSnapToGrid(bool on);
    // Removes list numbering from the paragraphs from the last found text to the cursor:
    // a list typed over a numbered marker loses its numbers.
    void removeNumbering();

    Pos selectionStart() const { return m_selStart; }
    Pos selectionEnd() const { return m_selEnd; }
    QString selectedText() const;

    // ---- reading ---------------------------------------------------------------------
    int paragraphCount() const;
    QString paragraphText(int para) const;
    QStringList paragraphTexts() const;
    std::vector<RunInfo> runs(int para) const;
    // Alignment "left" etc. as written in the paragraph ("" when not set); whether it has list numbering.
    QString paragraphAlignment(int para) const;
    bool paragraphNumbered(int para) const;
    double paragraphLineSpacing(int para) const;

private:
    void takeFormatIfPending();
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_fileName;
    Pos m_selStart, m_selEnd;
    int m_markPara = 0;
};
