#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace library {

// One path into the content library: the program folder followed by a
// relative path as the book spells it (GBK bytes, '\' or '/' separators).
class LibraryPath {
public:
    LibraryPath() = default;
    LibraryPath(QByteArray programFolder, QByteArray relative)
        : m_folder(std::move(programFolder)), m_relative(std::move(relative)) {}

    // Native bytes of the program folder, ending in '/'.
    const QByteArray& programFolder() const { return m_folder; }
    // The relative part, GBK bytes as given.
    const QByteArray& relative() const { return m_relative; }

    // The path as the reader sees it in messages: the program folder followed
    // by the relative path, decoded for display, with the system's separator
    // throughout. relative() keeps the book's own spelling.
    QString text() const;

    // This path followed by '\' and a further relative path.
    LibraryPath child(QByteArrayView relativeGbk) const;

    // Finds the entry on disk: each component after the program folder is
    // matched ignoring ASCII case, '\' and '/' both separate, and a name on
    // disk matches whether it is stored in UTF-8 or in GBK bytes. Where
    // several names match, each is tried in turn. Empty components and "."
    // are skipped; ".." takes back one component and never climbs above the
    // program folder. Returns the native path of the existing file or folder,
    // or nothing.
    std::optional<QByteArray> resolve() const;

private:
    QByteArray m_folder;
    QByteArray m_relative;
};

// The program folder and the paths formed from it.
class LibraryPaths {
public:
    // A program folder given as native bytes; a missing trailing '/' is added.
    explicit LibraryPaths(QByteArray programFolder);
    // The folder of the running executable.
    static LibraryPaths forApplication();

    const QByteArray& programFolder() const { return m_folder; }
    QString programFolderText() const;

    LibraryPath path(QByteArrayView relativeGbk) const {
        return {m_folder, relativeGbk.toByteArray()};
    }

private:
    QByteArray m_folder;
};

}  // namespace library
