#pragma once
// An Office Open XML package (.docx, .xlsx, .pptx): the zip archive held in memory as
// named parts. Reading refuses what a hostile file could do to the desk: more parts than
// a document has, parts or a whole that inflate beyond the limits (zip bombs), names that
// leave the archive. Saving writes a temporary file beside the target and renames it, so
// a failed save leaves an existing file as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct OoxmlLimits
{
    qint64 maxPart = 64LL << 20;    // uncompressed bytes of one part
    qint64 maxTotal = 256LL << 20;  // uncompressed bytes of all parts
    int maxParts = 4000;
};

class OoxmlPackage
{
public:
    using Limits = OoxmlLimits;
    // How saving compresses: parts not replaced since the package was read keep the bytes
    // they were read with (copied, not deflated again), or every part is deflated anew.
    enum class Deflate { Changed, Every };

    // Reads a package; false with the reason in error (the package is then empty).
    bool load(const QString &file, QString *error = nullptr, const Limits &limits = Limits());
    bool loadData(const QByteArray &zipBytes, QString *error = nullptr, const Limits &limits = Limits());
    // Writes the package (parts in their order); false with the reason in error.
    bool save(const QString &file, QString *error = nullptr, Deflate deflate = Deflate::Changed) const;
    QByteArray saveToData(QString *error = nullptr, Deflate deflate = Deflate::Changed) const;

    QStringList partNames() const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QByteArray part(const QString &name) const;
    // Replaces a part, or adds it at the end.
    void setPart(const QString &name, const QByteArray &data);
    void clear()
    {
        m_parts.clear();
        m_source.clear();
    }

    // A file that may not be overwritten: not writable for this user, or marked read-only
    // (no owner write permission, which holds even for an administrator).
    static bool IsReadOnly(const QString &file);
    // True when XML text declares a document type (refused: no DTDs, no entities).
    static bool HasDoctype(const QByteArray &xml);

private:
    struct Part
    {
        QString name;
        QByteArray data;
        qint64 sourceIndex = -1;   // entry of m_source holding the part deflated, while unchanged
    };
    int indexOf(const QString &name) const;
    bool read(void *zipSource, QString *error, const Limits &limits);
    // The archive read, opened again to copy unchanged parts from (null: nothing to copy).
    void *openSource(Deflate deflate) const;
    bool write(void *zip, void *source, QString *error) const;
    std::vector<Part> m_parts;
    QByteArray m_source;   // the archive as read
};
