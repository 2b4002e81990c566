/*
 * Reads an Office Open XML zip into memory as named parts with libzip and writes it back out. load
 * and loadData check each entry against the limits on count, sizes, names and exact inflated
 * length before keeping it. They also keep the original archive bytes in m_source and, for each
 * deflated part, its entry index. setPart replaces a part's bytes and drops that index. On saving,
 * write copies parts still unchanged in compressed form from the reopened source archive and
 * deflates the rest; save goes through a temporary file and a rename, and saveToData builds the
 * archive in a memory buffer and reads it back.
 */
#include "core/documents/OoxmlPackage.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <zip.h>

namespace {
QString ZipErrorText(zip_error_t *e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }
void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
// Closes the source archive once the archive written from it is closed.
struct SourceArchive
{
    // The archive opened by openSource, or null when nothing is copied; entries added with
    // zip_source_zip are read from it only while the written archive is being closed, so it has to
    // outlive zip_close.
    zip_t *za;
    ~SourceArchive()
    {
        if (za)
            zip_discard(za);
    }
};
}

// Linear search by exact, case-sensitive name; -1 when absent, which part() turns into an empty
// array.
int OoxmlPackage::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].name == name)
            return int(i);
    return -1;
}

QStringList OoxmlPackage::partNames() const
{
    QStringList names;
    for (const Part &p : m_parts)
        names << p.name;
    return names;
}

QByteArray OoxmlPackage::part(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : m_parts[size_t(i)].data;
}

// Replacing clears sourceIndex so write deflates the new bytes instead of copying the old entry; a
// new name is appended with the default -1 and so lands last in the saved archive.
void OoxmlPackage::setPart(const QString &name, const QByteArray &data)
{
    const int i = indexOf(name);
    if (i >= 0) {
        m_parts[size_t(i)].data = data;
        m_parts[size_t(i)].sourceIndex = -1;
    } else
        m_parts.push_back({name, data});
}

bool OoxmlPackage::IsReadOnly(const QString &file)
{
    const QFileInfo fi(file);
    // A file that does not exist is not read-only, so a new target may be created.
    return fi.exists() && (!fi.isWritable() || !fi.permission(QFileDevice::WriteOwner));
}

bool OoxmlPackage::HasDoctype(const QByteArray &xml)
{
    return xml.contains("<!DOCTYPE") || xml.contains("<!ENTITY");
}

bool OoxmlPackage::load(const QString &file, QString *error, const Limits &limits)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        m_parts.clear();
        SetError(error, QStringLiteral("cannot read ") + file + QStringLiteral(": ") + f.errorString());
        return false;
    }
    // A package larger than everything it may inflate to cannot be a document of ours.
    if (f.size() > limits.maxTotal) {
        m_parts.clear();
        SetError(error, file + QStringLiteral(": file too large"));
        return false;
    }
    return loadData(f.readAll(), error, limits);
}

bool OoxmlPackage::loadData(const QByteArray &zipBytes, QString *error, const Limits &limits)
{
    // Clearing first means a failed load leaves an empty package, never a mix of old and new
    // parts.
    clear();
    zip_error_t ze;
    zip_error_init(&ze);
    // The buffer source borrows zipBytes without taking ownership (last flag 0); read frees the
    // source, directly or through zip_discard, before this function returns.
    zip_source_t *src = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &ze);
    if (!src) {
        SetError(error, ZipErrorText(&ze));
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    const bool ok = read(src, error, limits);
    if (ok)
        m_source = zipBytes;
    else
        m_parts.clear();
    return ok;
}

bool OoxmlPackage::read(void *source, QString *error, const Limits &limits)
{
    auto *src = static_cast<zip_source_t *>(source);
    zip_error_t ze;
    zip_error_init(&ze);
    // ZIP_CHECKCONS asks libzip for stricter consistency checks of the archive before any entry is
    // read.
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!za) {
        SetError(error, QStringLiteral("not a valid document package (") + ZipErrorText(&ze) + QLatin1Char(')'));
        zip_error_fini(&ze);
        zip_source_free(src);
        return false;
    }
    zip_error_fini(&ze);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    bool ok = n > 0 && n <= limits.maxParts;
    if (!ok)
        SetError(error, n <= 0 ? QStringLiteral("empty package") : QStringLiteral("too many parts in the package"));
    qint64 total = 0;
    for (zip_int64_t i = 0; ok && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME)) {
            SetError(error, QStringLiteral("unreadable part in the package"));
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // Absolute names, backslashes and any name holding two dots in a row are refused, so
        // xl/../a.xml fails as a whole package.
        if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('\\'))) {
            SetError(error, QStringLiteral("part name outside the package: ") + name);
            ok = false;
            break;
        }
        // The limits are checked against the declared sizes before the buffer is allocated: with
        // the defaults a single 65 MiB part fails, and so do parts whose sizes add up past 256
        // MiB.
        total += qint64(st.size);
        if (qint64(st.size) > limits.maxPart || total > limits.maxTotal) {
            SetError(error, QStringLiteral("package inflates beyond the size limit"));
            ok = false;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        // libzip checks the inflated length and CRC against the directory: a part that
        // claims a small size but inflates further fails here.
        const zip_int64_t got = zf ? zip_fread(zf, data.data(), st.size) : -1;
        // Reading one byte more must give nothing; a short read (got below the size) or a file
        // that could not be opened also counts as damage.
        char extra = 0;
        const bool more = zf && zip_fread(zf, &extra, 1) > 0;
        if (zf)
            zip_fclose(zf);
        if (got != zip_int64_t(st.size) || more) {
            SetError(error, QStringLiteral("damaged part in the package: ") + name);
            ok = false;
            break;
        }
        // A deflated part is written again as it was read until it is replaced.
        const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                              (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
        // Stored or encrypted entries get -1, so write deflates their plain bytes instead of
        // copying them.
        m_parts.push_back({name, std::move(data), deflated ? qint64(i) : -1});
    }
    zip_discard(za);
    return ok;
}

void *OoxmlPackage::openSource(Deflate deflate) const
{
    // Null when every part is to be deflated, when nothing was loaded, or when every part has been
    // replaced; write then deflates all of them from their data.
    if (deflate == Deflate::Every || m_source.isEmpty() ||
        std::none_of(m_parts.begin(), m_parts.end(), [](const Part &p) { return p.sourceIndex >= 0; }))
        return nullptr;
    zip_source_t *src = zip_source_buffer_create(m_source.constData(), zip_uint64_t(m_source.size()), 0, nullptr);
    if (!src)
        return nullptr;
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY, nullptr);
    if (!za)
        zip_source_free(src);
    return za;
}

bool OoxmlPackage::write(void *zip, void *source, QString *error) const
{
    auto *za = static_cast<zip_t *>(zip);
    for (const Part &p : m_parts) {
        // An unchanged part is copied deflated as it was read; the others are deflated here.
        zip_source_t *s = source && p.sourceIndex >= 0
                              ? zip_source_zip(za, static_cast<zip_t *>(source), zip_uint64_t(p.sourceIndex), ZIP_FL_COMPRESSED, 0, -1)
                              : nullptr;
        if (!s)
            s = zip_source_buffer(za, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        if (!s) {
            SetError(error, QString::fromLocal8Bit(zip_strerror(za)));
            return false;
        }
        const zip_int64_t idx = zip_file_add(za, p.name.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(s);
            SetError(error, QString::fromLocal8Bit(zip_strerror(za)));
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    return true;
}

QByteArray OoxmlPackage::saveToData(QString *error, Deflate deflate) const
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_error_fini(&ze);
    if (!src)
        return {};
    // An empty growable buffer receives the archive; zip_source_keep holds an extra reference so
    // it survives zip_close and can be read back below.
    zip_source_keep(src);
    zip_t *za = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
    if (!za) {
        zip_source_free(src);
        return {};
    }
    const SourceArchive source{static_cast<zip_t *>(openSource(deflate))};
    if (!write(za, source.za, error) || zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(src);
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    // After zip_close the buffer holds the finished archive; it is opened for reading and copied
    // whole into out, which stays empty on a short read.
    if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
        out.resize(qsizetype(st.size));
        if (zip_source_read(src, out.data(), st.size) != zip_int64_t(st.size))
            out.clear();
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}

bool OoxmlPackage::save(const QString &file, QString *error, Deflate deflate) const
{
    const QFileInfo fi(file);
    // The temporary file sits beside the target so that the rename stays on one file system.
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.qmpdoc-XXXXXX.tmp"));
    if (!tmp.open()) {
        SetError(error, QStringLiteral("cannot write in ") + fi.absolutePath() + QStringLiteral(": ") + tmp.errorString());
        return false;
    }
    const QString tmpName = tmp.fileName();
    // Only the handle is closed: the file is removed when tmp goes out of scope unless
    // setAutoRemove(false) is reached after the rename.
    tmp.close();
    int zerr = 0;
    zip_t *za = zip_open(QFile::encodeName(tmpName).constData(), ZIP_TRUNCATE | ZIP_CREATE, &zerr);
    if (!za) {
        SetError(error, QStringLiteral("cannot create ") + tmpName);
        return false;
    }
    const SourceArchive source{static_cast<zip_t *>(openSource(deflate))};
    if (!write(za, source.za, error)) {
        zip_discard(za);
        return false;
    }
    if (zip_close(za) != 0) {
        SetError(error, QString::fromLocal8Bit(zip_strerror(za)));
        zip_discard(za);
        return false;
    }
    // The target is checked only once the archive is complete, just before the rename; a refused
    // target leaves the temporary file for tmp to remove.
    if (IsReadOnly(file)) {
        SetError(error, file + QStringLiteral(": read-only"));
        return false;
    }
    // rename(2) replaces the target at once; a read-only target was refused above.
    if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(file).constData()) != 0) {
        SetError(error, QStringLiteral("cannot write ") + file);
        return false;
    }
    tmp.setAutoRemove(false);
    // The saved file gets read and write for its owner and read for its group only, whatever mode
    // the temporary file was created with.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    return true;
}
