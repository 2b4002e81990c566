// Writes the seed inputs of the fuzzing targets into a folder: every demo template, and the
// main XML part of each (the form a target takes an input that is no package in).
#include "demo/DemoTemplates.h"
#include "core/documents/OoxmlPackage.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 64;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QString error;
    if (!QDir().mkpath(dir) || !qmp::WriteDemoTemplates(dir, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", qPrintable(error));
        return 1;
    }
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.docx"), QStringLiteral("*.xlsx"), QStringLiteral("*.pptx")})) {
        OoxmlPackage pkg;
        if (!pkg.load(QDir(dir).filePath(name), &error)) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", qPrintable(name), qPrintable(error));
            return 1;
        }
        for (const char *part : {"word/document.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "ppt/slides/slide1.xml"}) {
            const QString p = QString::fromLatin1(part);
            if (!pkg.contains(p))
                continue;
            QFile f(QDir(dir).filePath(name + QLatin1Char('.') + QString(p).replace(QLatin1Char('/'), QLatin1Char('_'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(pkg.part(p)) < 0)
                return 1;
        }
    }
    return 0;
}
