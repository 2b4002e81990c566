// The Word document layer: search across runs, typing, paragraphs and fonts, every story
// searched, and what a hostile or broken file cannot do.
#include "DocTestUtil.h"
#include "core/documents/OoxmlPackage.h"
#include "TestSupport.h"
#include "core/documents/WordDocument.h"
#include <QFile>
#include <QTest>
#include <pugixml.hpp>

using doctest::MakeDocx;
using doctest::P;

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name without that suffix. QTEST_GUILESS_MAIN runs them all. RoundTrip and its
// counter are shared by every case that checks a document after saving it and reading it back.
class tst_WordDocument : public QObject
{
    Q_OBJECT

    // Saves, reopens (the XML must parse again) and returns the reopened document's paragraphs.
    static QStringList RoundTrip(WordDocument &doc, WordDocument &again)
    {
        // The counter makes each saved file name unique (rt-1.docx, rt-2.docx, …), so round trips
        // in one run never overwrite each other's files.
        const QString file = testdb::TempDir() + QStringLiteral("/rt-") + QString::number(++s_n) + QStringLiteral(".docx");
        QString error;
        // A failed save or open is only logged, so the test passes or fails on the caller's
        // comparison of the returned texts.
        if (!doc.saveAs(file, &error))
            qWarning() << error;
        if (!again.open(file, &error))
            qWarning() << error;
        return again.paragraphTexts();
    }
    // This counter is shared by every RoundTrip call in the process and is incremented before use,
    // so the first file gets the number 1.
    static inline int s_n = 0;

private slots:
    void placeholderSplitOverThreeRuns()
    {
        // Word wrote the tag in three runs of different formatting.
        const QString body = QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">編號 [RSV</w:t></w:r>"
                                            "<w:r><w:t>CO</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">DE] 止</w:t></w:r></w:p>");
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(body)));
        // The search ignores letter case and crosses run boundaries: "[rsvcode]" matches
        // "[RSVCODE]" although it is spread over the three runs "編號 [RSV", "CO" and "DE] 止". The
        // count is one match, not one per run.
        QCOMPARE(doc.replaceAll(QStringLiteral("[rsvcode]"), QStringLiteral("202008-0001")), 1);
        WordDocument again;
        // Trace: "編號 " stays, the three tag pieces are removed, the value goes in, and " 止" keeps
        // its preserved leading space.
        QCOMPARE(RoundTrip(doc, again), QStringList{QStringLiteral("編號 202008-0001 止")});
        // The value takes the formatting of the tag's first character (bold); the rest keeps its own.
        const QByteArray xml = again.package().part(QStringLiteral("word/document.xml"));
        pugi::xml_document x;
        QVERIFY(x.load_buffer(xml.constData(), size_t(xml.size())));
        // The XPath matches a run whose text equals the whole value, so it only succeeds if the
        // value landed in a single run.
        const pugi::xpath_node value = x.select_node("//w:r[w:t='202008-0001']");
        QVERIFY(value);
        QVERIFY(value.node().child("w:rPr").child("w:b"));
        const pugi::xpath_node tail = x.select_node("//w:r[w:t=' 止']");
        QVERIFY(tail);
        QVERIFY(tail.node().child("w:rPr").child("w:i"));
    }

    void savedPackageKeepsUnchangedPartsAndWritesChangedOnes_data()
    {
        QTest::addColumn<int>("deflate");
        // The Deflate mode travels through the data table as an int and is cast back when it is
        // passed to saveToData.
        QTest::newRow("unchanged parts copied") << int(OoxmlPackage::Deflate::Changed);
        QTest::newRow("every part deflated") << int(OoxmlPackage::Deflate::Every);
    }
    void savedPackageKeepsUnchangedPartsAndWritesChangedOnes()
    {
        QFETCH(int, deflate);
        OoxmlPackage read;
        // MakeDocx takes the body, header and footer paragraphs. The package is saved to bytes and
        // loaded again, so the later byte comparisons run against parts exactly as they were read.
        QVERIFY(read.loadData(MakeDocx(P(QStringLiteral("本文")), P(QStringLiteral("頁首 [TBLS]")), P(QStringLiteral("頁尾"))).saveToData()));
        WordDocument doc;
        QVERIFY(doc.openPackage(read));
        // contains also sees the header and ignores case, while a tag that is absent everywhere is
        // not reported.
        QVERIFY(doc.contains(QStringLiteral("[tbls]")));
        QVERIFY(!doc.contains(QStringLiteral("[RSVCODE]")));
        QCOMPARE(doc.replaceAll(QStringLiteral("[TBLS]"), QStringLiteral("牡丹廳")), 1);
        // Only the header changed; a part replaced by hand is written with its new bytes.
        OoxmlPackage pkg = doc.package();
        const QByteArray footer = pkg.part(QStringLiteral("word/footer1.xml")).replace("頁尾", "頁腳");
        pkg.setPart(QStringLiteral("word/footer1.xml"), footer);
        const QByteArray saved = pkg.saveToData(nullptr, OoxmlPackage::Deflate(deflate));
        OoxmlPackage back;
        QVERIFY(back.loadData(saved));
        // Saving must neither add nor drop parts, whichever Deflate mode is used.
        QCOMPARE(back.partNames(), read.partNames());
        // Every part other than the edited header and the hand-replaced footer must come back byte
        // for byte as it was read.
        for (const QString &name : read.partNames())
            if (name != u"word/header1.xml" && name != u"word/footer1.xml")
                QCOMPARE(back.part(name), read.part(name));
        QCOMPARE(back.part(QStringLiteral("word/footer1.xml")), footer);
        WordDocument again;
        QVERIFY(again.openPackage(back));
        // Stories are listed body first, then footer, then header here. The footer shows the
        // hand-edited text and the header shows the replacement.
        QCOMPARE(again.paragraphTexts(), (QStringList{QStringLiteral("本文"), QStringLiteral("頁腳"), QStringLiteral("頁首 牡丹廳")}));
    }

    void everyStorySearched()
    {
        // Body, a text box (the fallback copy of Word's drawing is not a story of its own), header, footer.
        const QString box = QStringLiteral("<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>") +
                            P(QStringLiteral("盒內 [TBLS]")) +
                            QStringLiteral("</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>") +
                            P(QStringLiteral("盒內 [TBLS]")) + QStringLiteral("</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>");
        WordDocument doc;
        // The tag appears as [tbls], [TBLS] and [Tbls], and all three spellings match one search.
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("本文 [tbls]")) + box, P(QStringLiteral("頁首 [TBLS]")), P(QStringLiteral("頁尾 [Tbls]")))));
        // The count is 4: body, text box, header and footer. The fallback copy of the box is not
        // counted, which would otherwise make it 5.
        QCOMPARE(doc.replaceAll(QStringLiteral("[TBLS]"), QStringLiteral("牡丹廳")), 4);
        WordDocument again;
        const QStringList texts = RoundTrip(doc, again);
        for (const char *want : {"本文 牡丹廳", "盒內 牡丹廳", "頁首 牡丹廳", "頁尾 牡丹廳"})
            QVERIFY2(texts.contains(QString::fromUtf8(want)), want);
        // No paragraph still holds the tag in any letter case.
        QCOMPARE(texts.filter(QStringLiteral("[TBLS]"), Qt::CaseInsensitive), QStringList());
    }

    void findForwardAndWrap()
    {
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("A TB_1")) + P(QStringLiteral("B")) + P(QStringLiteral("C tb_1")))));
        // homeKey puts the cursor at the document start, so the first search begins before
        // paragraph 0.
        doc.homeKey();
        QVERIFY(doc.find(QStringLiteral("TB_1"), false));
        QCOMPARE(doc.selectionStart().para, 0);
        // The second search continues after the current selection and skips to paragraph 2. The
        // match there is lower case, which shows find ignores case.
        QVERIFY(doc.find(QStringLiteral("TB_1"), false));
        QCOMPARE(doc.selectionStart().para, 2);
        // The selected text is the document's own spelling, not the search string.
        QCOMPARE(doc.selectedText(), QStringLiteral("tb_1"));
        // Without wrap there is no match after paragraph 2, so find returns false.
        QVERIFY(!doc.find(QStringLiteral("TB_1"), false));
        // With wrap the search goes on from the top.
        QVERIFY(doc.find(QStringLiteral("TB_1"), true));
        QCOMPARE(doc.selectionStart().para, 0);
    }

    void typingParagraphsFontsAndNumbering()
    {
        // These paragraph properties carry both numbering and centring. Centring must reach every
        // paragraph that typing makes, and numbering is then removed.
        const QString numbered = QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr><w:jc w:val=\"center\"/>");
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("前 BM_I01 後"), numbered))));
        doc.homeKey();
        QVERIFY(doc.find(QStringLiteral("BM_I01")));
        doc.setFontName(QStringLiteral("標楷體"));
        doc.setFontSize(24);
        // "\r\n", a lone "\r" and a lone "\n" each count as one paragraph break, so four lines
        // come out, not five. The first line joins the text before the selection and the last
        // joins the text after it.
        doc.typeText(QStringLiteral("一\r\n二\r三\n四"));
        // The loop below expects numbering to be gone from all four paragraphs that the typing
        // produced.
        doc.removeNumbering();
        WordDocument again;
        QCOMPARE(RoundTrip(doc, again), (QStringList{QStringLiteral("前 一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四 後")}));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(again.paragraphAlignment(i), QStringLiteral("center"));
            QVERIFY(!again.paragraphNumbered(i));
        }
        // The typed runs carry the font for Chinese (eastAsia) as well as Latin text, and the size.
        const std::vector<WordDocument::RunInfo> runs = again.runs(1);
        QCOMPARE(runs.size(), size_t(1));
        QCOMPARE(runs[0].font, QStringLiteral("標楷體"));
        QCOMPARE(runs[0].size, 24.0);
        const QByteArray xml = again.package().part(QStringLiteral("word/document.xml"));
        QVERIFY(xml.contains("w:ascii=\"標楷體\""));
        QVERIFY(xml.contains("w:eastAsia=\"標楷體\""));
        // One section: splitting paragraphs never copies the section break.
        QCOMPARE(xml.count("<w:sectPr"), 1);
    }

    void linesTypedAtAParagraphStart_data()
    {
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("ownSection");
        QTest::addColumn<QStringList>("expected");
        const QString tail = QStringLiteral("<w:r><w:t>尾</w:t></w:r>");
        // The replacement "a\r\n\r\n[X]b\r\nc" gives four lines: "a", an empty line, "[X]b" and
        // "c". The last line joins what followed the tag, "尾".
        const QStringList atStart{QStringLiteral("a"), QString(), QStringLiteral("[X]b"), QStringLiteral("c尾")};
        QTest::newRow("plain") << QStringLiteral("<w:r><w:t>[T]尾</w:t></w:r>") << QString() << atStart;
        // The tag's paragraph ends its own section, which must end up on the paragraph holding the
        // last line.
        QTest::newRow("section break") << QStringLiteral("<w:r><w:t>[T]尾</w:t></w:r>")
                                       << QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>") << atStart;
        // A bookmark start before the tag's run must stay ahead of the first line, as the check
        // further down confirms.
        QTest::newRow("bookmark first") << QStringLiteral("<w:bookmarkStart w:id=\"0\" w:name=\"bm\"/><w:r><w:t>[T]尾</w:t></w:r>")
                                        << QString() << atStart;
        // The tag sits inside a hyperlink, and the trailing text is a separate run outside it.
        QTest::newRow("hyperlink first") << QStringLiteral("<w:hyperlink w:anchor=\"bm\"><w:r><w:t>[T]</w:t></w:r></w:hyperlink>") + tail
                                         << QString() << atStart;
        // Nothing follows the tag, so the last line "c" stands alone.
        QTest::newRow("empty paragraph") << QStringLiteral("<w:r><w:t>[T]</w:t></w:r>") << QString()
                                         << QStringList{QStringLiteral("a"), QString(), QStringLiteral("[X]b"), QStringLiteral("c")};
        // Text before the tag stays with the first line, giving "前a".
        QTest::newRow("text before") << QStringLiteral("<w:r><w:t>前[T]尾</w:t></w:r>") << QString()
                                     << QStringList{QStringLiteral("前a"), QString(), QStringLiteral("[X]b"), QStringLiteral("c尾")};
    }
    void linesTypedAtAParagraphStart()
    {
        // Lines typed over a tag: every line but the last becomes a paragraph before the tag's,
        // with its settings (a section break stays with the last), what stood before the tag
        // going with the first line.
        QFETCH(QString, runs);
        QFETCH(QString, ownSection);
        QFETCH(QStringList, expected);
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("頭")) + QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/>") + ownSection +
                                         QStringLiteral("</w:pPr>") + runs + QStringLiteral("</w:p>") + P(QStringLiteral("末")))));
        QCOMPARE(doc.replaceAll(QStringLiteral("[T]"), QStringLiteral("a\r\n\r\n[X]b\r\nc")), 1);
        QCOMPARE(doc.paragraphTexts(), QStringList{QStringLiteral("頭")} + expected + QStringList{QStringLiteral("末")});
        // Paragraphs 1 to 4 are the four typed lines; each inherits the centring of the tag's
        // paragraph.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(doc.paragraphAlignment(i), QStringLiteral("center"));
        // The typed tag is found where it now stands.
        doc.homeKey();
        QVERIFY(doc.find(QStringLiteral("[X]")));
        // Index 3 is counted as "頭" at 0, "a" at 1, the empty line at 2 and "[X]b" at 3.
        QCOMPARE(doc.selectionStart().para, 3);
        const QByteArray xml = doc.package().part(QStringLiteral("word/document.xml"));
        // A second section break appears only when the tag's paragraph had its own, so the break
        // is neither lost nor copied onto the new paragraphs.
        QCOMPARE(xml.count("<w:sectPr"), ownSection.isEmpty() ? 1 : 2);
        if (!ownSection.isEmpty())
            QVERIFY(xml.indexOf(">[X]b<") < xml.indexOf("<w:sectPr") && xml.indexOf("<w:sectPr") < xml.indexOf(">c<"));
        if (runs.contains(QLatin1String("bookmarkStart")))
            QVERIFY(xml.indexOf("<w:bookmarkStart") < xml.indexOf(">a<"));
        WordDocument again;
        // The text after saving and reopening must equal the text held in memory before saving.
        QCOMPARE(RoundTrip(doc, again), doc.paragraphTexts());
    }

    // This reuses the rows of the previous case; the expected column is fetched by neither slot
    // here.
    void typedLinesAsTypingWouldMakeThem_data() { linesTypedAtAParagraphStart_data(); }
    void typedLinesAsTypingWouldMakeThem()
    {
        // typeLines makes the XML that typing each piece, setting its size and breaking the
        // paragraph between lines makes, whatever stands around the tag.
        QFETCH(QString, runs);
        QFETCH(QString, ownSection);
        // A piece with size 0 keeps the current size, because the size is set only when it is
        // above 0. The empty line becomes an empty paragraph. "x\r\ny" breaks a paragraph inside a
        // piece, and an empty text with size 12 only changes the size.
        const std::vector<std::vector<WordDocument::Piece>> lines{
            {{QStringLiteral("甲"), 16}, {QStringLiteral("("), 0}, {QStringLiteral("說明"), 11}, {QStringLiteral(")"), 16}},
            {{QStringLiteral("乙\t丙"), 16}},
            {},
            {{QStringLiteral("x\r\ny"), 0}, {QString(), 12}},
            {{QStringLiteral("[X]丁"), 16}, {QStringLiteral("戊\v"), 11}},
            {{QStringLiteral("末行"), 0}}};
        const OoxmlPackage pkg = MakeDocx(P(QStringLiteral("頭")) + QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/>") + ownSection +
                                          QStringLiteral("</w:pPr>") + runs + QStringLiteral("</w:p>") + P(QStringLiteral("末")));
        // Both documents come from the same package and select the same tag, so any difference
        // comes from typeLines versus step-by-step typing.
        WordDocument batch, typed;
        QVERIFY(batch.openPackage(pkg));
        QVERIFY(typed.openPackage(pkg));
        QVERIFY(batch.find(QStringLiteral("[T]")));
        QVERIFY(typed.find(QStringLiteral("[T]")));
        batch.typeLines(lines);
        for (size_t k = 0; k < lines.size(); ++k) {
            // A paragraph break is typed between lines, never before the first one.
            if (k > 0)
                typed.typeParagraph();
            for (const WordDocument::Piece &piece : lines[k]) {
                if (piece.size > 0)
                    typed.setFontSize(piece.size);
                typed.typeText(piece.text);
            }
        }
        QCOMPARE(batch.paragraphTexts(), typed.paragraphTexts());
        QCOMPARE(batch.selectionStart().para, typed.selectionStart().para);
        QCOMPARE(batch.selectionStart().off, typed.selectionStart().off);
        // The whole document part must be byte-identical, including run properties and where the
        // section break lands.
        QCOMPARE(batch.package().part(QStringLiteral("word/document.xml")), typed.package().part(QStringLiteral("word/document.xml")));
        // The tag typed in a line is found in both at the same place.
        batch.homeKey();
        typed.homeKey();
        QVERIFY(batch.find(QStringLiteral("[X]")));
        QVERIFY(typed.find(QStringLiteral("[X]")));
        QCOMPARE(batch.selectionStart().para, typed.selectionStart().para);
    }

    void backspaceDeletesSelectionAndJoins()
    {
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("甲")) + P(QStringLiteral("[rsvitemA]乙")))));
        doc.homeKey();
        // find selects the tag, so the first backspace deletes only the selection and leaves "乙"
        // in its own paragraph.
        QVERIFY(doc.find(QStringLiteral("[RSVITEMA]")));
        doc.typeBackspace();
        QCOMPARE(doc.paragraphTexts(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
        // The cursor is now at the paragraph start, so the second backspace joins the paragraph
        // onto "甲".
        doc.typeBackspace();
        QCOMPARE(doc.paragraphTexts(), QStringList{QStringLiteral("甲乙")});
    }

    void valuesNeverBreakTheXml()
    {
        // The value mixes markup characters, a CDATA terminator, characters outside the basic
        // plane (stored as surrogate pairs), an emoji and 2000 copies of one character, so
        // escaping and length are both tested.
        const QString hostile = QStringLiteral("<tag> & \"quotes\" 'apos' ]]> 𠀋𡃁 😀 ") + QString(2000, QChar(0x9F8D)) + QStringLiteral(" end");
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("[SPECIAL]")))));
        // U+0001 and U+FFFF are not allowed in XML 1.0 text; the expected result is the value
        // without them.
        QCOMPARE(doc.replaceAll(QStringLiteral("[SPECIAL]"), hostile + QChar(0x01) + QChar(0xFFFF)), 1);
        WordDocument again;
        // Characters XML cannot hold are dropped, everything else comes back as typed.
        QCOMPARE(RoundTrip(doc, again), QStringList{hostile});
    }

    void badPackagesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // These bytes begin like a zip entry header but are not a zip archive.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 this is not a zip at all") << QStringLiteral("not a valid document package");
        // For an empty file the error only has to mention the package.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("package");
        OoxmlPackage doctype = MakeDocx(P(QStringLiteral("x")));
        // The part declares a DOCTYPE with an external entity; the document must be refused
        // because of the document type, not merely parsed without expanding it.
        doctype.setPart(QStringLiteral("word/document.xml"),
                        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><w:document><w:body>&e;</w:body></w:document>");
        QTest::newRow("doctype") << doctype.saveToData() << QStringLiteral("document type");
        OoxmlPackage broken = MakeDocx(P(QStringLiteral("x")));
        // The w:p element is never closed, and the error must name the failing part.
        broken.setPart(QStringLiteral("word/document.xml"), "<w:document><w:body><w:p></w:body>");
        QTest::newRow("broken xml") << broken.saveToData() << QStringLiteral("word/document.xml");
        // This package has a content-types part and nothing else.
        OoxmlPackage noWord;
        noWord.setPart(QStringLiteral("[Content_Types].xml"), "<Types/>");
        QTest::newRow("no document part") << noWord.saveToData() << QStringLiteral("no word/document.xml");
    }
    void badPackagesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        // The data tag goes into the file name, so each row writes its own file.
        const QString file = testdb::TempDir() + QStringLiteral("/bad-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".docx");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        WordDocument doc;
        QString error;
        QVERIFY(!doc.open(file, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        // A refused open leaves the document with no paragraphs.
        QCOMPARE(doc.paragraphCount(), 0);
    }

    void inflatingBeyondTheLimitRefused()
    {
        // 8 MB of zeros deflate to a few kilobytes: the declared size is checked before inflating.
        OoxmlPackage bomb = MakeDocx(P(QStringLiteral("x")));
        // 8 << 20 is 8,388,608 bytes of zeros.
        bomb.setPart(QStringLiteral("word/media/zeros.bin"), QByteArray(8 << 20, '\0'));
        const QByteArray zip = bomb.saveToData();
        // The compressed package stays under 100,000 bytes, so the limits below must judge sizes
        // after inflating, not the zip size.
        QVERIFY(zip.size() < 100000);
        OoxmlPackage read;
        QString error;
        OoxmlLimits small;
        // A 4 MB per-part cap is below the 8 MB part, so loading is refused with a size-limit
        // error.
        small.maxPart = 4 << 20;
        QVERIFY(!read.loadData(zip, &error, small));
        QVERIFY2(error.contains(QStringLiteral("size limit")), qPrintable(error));
        // With the per-part cap raised to 64 MB, the 4 MB total cap alone still refuses the
        // package.
        small.maxPart = 64 << 20;
        small.maxTotal = 4 << 20;
        QVERIFY(!read.loadData(zip, &error, small));
        // The default limits accept the package, and the whole 8 MB part comes back.
        QVERIFY(read.loadData(zip, &error));
        QCOMPARE(read.part(QStringLiteral("word/media/zeros.bin")).size(), 8 << 20);
    }

    // What is parsed is bounded before parsing, inside the package limits: a part of more
    // than 16 MB, and parts of tiny elements that would swell past the document's memory
    // budget once parsed (here five 10 MB parts, each about 120 MB as a tree). A part nested
    // deeper than any document is refused after parsing, without recursion.
    void parsedPartsBounded_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("why");
        OoxmlPackage big = MakeDocx(P(QStringLiteral("x")));
        // 17 << 20 bytes of text in one element put this part over the 16 MB cap.
        big.setPart(QStringLiteral("word/document.xml"), "<w:document " + QByteArray(doctest::kW) + "><w:body><w:p><w:r><w:t>" +
                                                             QByteArray(17 << 20, 'x') + "</w:t></w:r></w:p></w:body></w:document>");
        QTest::newRow("17 MB part") << big.saveToData() << QStringLiteral("word/document.xml: part larger than 16 MB");
        OoxmlPackage swelling = MakeDocx(P(QStringLiteral("x")));
        QByteArray tiny;
        tiny.reserve(10 << 20);
        // Each "<w:p/>" adds 6 bytes, so the loop stops at 10,485,762 bytes, after 1,747,627
        // elements.
        while (tiny.size() < (10 << 20))
            tiny += "<w:p/>";
        for (int i = 1; i <= 5; ++i)
            swelling.setPart(QStringLiteral("word/header%1.xml").arg(i), "<w:hdr " + QByteArray(doctest::kW) + ">" + tiny + "</w:hdr>");
        QTest::newRow("swelling parts") << swelling.saveToData() << QStringLiteral("the document's parts need more than 512 MB");
        QByteArray nest;
        // 300 opening tags followed by 300 closing tags are well-formed but nest deeper than 256.
        for (int i = 0; i < 300; ++i)
            nest += "<w:sdt>";
        for (int i = 0; i < 300; ++i)
            nest += "</w:sdt>";
        OoxmlPackage deep = MakeDocx(P(QStringLiteral("x")));
        deep.setPart(QStringLiteral("word/document.xml"), "<w:document " + QByteArray(doctest::kW) + "><w:body>" + nest + "</w:body></w:document>");
        QTest::newRow("300 deep") << deep.saveToData() << QStringLiteral("word/document.xml: elements nested deeper than 256");
    }
    void parsedPartsBounded()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, why);
        // Every row compresses under 2 MB and loads as a package, so the refusal must come from
        // WordDocument's parsing limits.
        QVERIFY(zip.size() < 2000000);
        OoxmlPackage pkg;
        QString error;
        QVERIFY2(pkg.loadData(zip, &error), qPrintable(error));
        WordDocument doc;
        QVERIFY(!doc.openPackage(std::move(pkg), &error));
        QVERIFY2(error.contains(why), qPrintable(error));
        QCOMPARE(doc.paragraphCount(), 0);
    }

    void failedSaveLeavesTheOldFile()
    {
        const QString dir = testdb::TempDir() + QStringLiteral("/ro");
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/old.docx");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("previous");
        f.close();
        // The existing file holds "previous" and is made read-only for its owner, so saving over
        // it must fail.
        QFile::setPermissions(file, QFile::ReadOwner);
        WordDocument doc;
        QVERIFY(doc.openPackage(MakeDocx(P(QStringLiteral("x")))));
        QString error;
        // The error must report the file as read-only.
        QVERIFY(!doc.saveAs(file, &error));
        QVERIFY(error.contains(QStringLiteral("read-only")));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The old contents must be intact after the failed save.
        QCOMPARE(f.readAll(), QByteArray("previous"));
        // No temporary file is left behind.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.docx")});
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_WordDocument)
#include "tst_worddocument.moc"
