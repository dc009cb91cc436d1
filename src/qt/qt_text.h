#pragma once
// The program keeps texts and paths as byte strings; Qt wants QString.
// Texts are UTF-8, paths are whatever bytes the file system holds.

#include <QFile>
#include <QString>
#include <string>

namespace ostrel {

inline QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The text of an edit, which may hold a path in bytes that are not UTF-8
// (a directory named in Latin-1): each such byte is kept as a lone
// surrogate, U+DC80 to U+DCFF, so that what is shown comes back byte for
// byte. Valid UTF-8 is converted as ToQString does.
QString BytesToQString(const std::string& bytes);
std::string BytesFromQString(const QString& text);

inline QString PathToQString(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string PathFromQString(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace ostrel
