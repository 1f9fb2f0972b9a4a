// The payload images that the stand-in disk-image tool attaches: a folder whose name ends in
// ".dmg", or a tar (optionally compressed), zip or ISO 9660 file. Laying an image's contents out
// in a folder is what "attach" does here; writing one makes images for tests and examples.
#pragma once

#include <string>

namespace platform {

enum DiskImageFormat {
    kDiskImageTar,
    kDiskImageTarGzip,
    kDiskImageZip,       // the zips alone can carry a passphrase (AES-256)
    kDiskImageZipUTF8,   // names beyond ASCII flagged as UTF-8, as most zip makers write them
    kDiskImageISO,       // with Rock Ridge
    kDiskImageISOJoliet  // with Joliet names (UTF-16) alone, as disc makers of other systems write it
};

// Writes the contents of a folder (not the folder itself) as an image file, replacing nothing:
// the image must not exist yet. An empty passphrase writes an unencrypted image. False, with no
// image left behind, on failure; error then says why.
bool WriteDiskImage(const std::string& folder, const std::string& imagePath, DiskImageFormat format,
                    const std::string& passphrase, std::string& error);

enum DiskImageLayOutResult {
    kImageLaidOut,
    kImageNotRecognized,    // neither a "*.dmg" folder nor a readable tar, zip or ISO file
    kImageWrongPassphrase,  // encrypted, and the passphrase is missing or does not open it
    kImageLayOutFailed      // any other read or write failure
};

// Copies the contents of the image into an existing folder, keeping permission bits (set-id bits
// included), owners (by number; a process that is not root owns what it lays out), times,
// extended attributes and symbolic links as they are: a link is laid out with its text and never
// followed, an absolute one included. Names stored as UTF-8 or UTF-16 are laid out in UTF-8,
// composed (NFC) as libarchive converts them, whatever the locale of the process. Entries that
// would land outside the folder, entries that are neither files, folders nor links (devices,
// named pipes, sockets: refused before anything opens them, "an entry is neither a file, a
// folder nor a link: NAME"), and symbolic links that climb out of it (see
// FolderImageShowsAsItIs) make the whole image fail, and so does any warning about an entry's
// data (a checksum that does not match, a write that failed or was cut short: error then names
// the entry), a damaged header, a compressed stream whose checksum does not match, and an image
// cut short or that holds no entries.
// hasPassphrase false means none was given. On failure what was laid out stays; the
// caller removes it.
DiskImageLayOutResult LayOutDiskImage(const std::string& imagePath, bool hasPassphrase, const std::string& passphrase,
                                      const std::string& folder, std::string& error);

// Whether a folder image may be shown as it is, by the same rules as LayOutDiskImage lays one
// out: every entry below the folder is a file, a folder or a symbolic link (nothing is opened to
// tell), and no link climbs above the folder by its "..", itself or through the links it leads
// on to (those are followed by their text, nothing is read; an absolute link ends the walk, as
// it leads to a place of the system that reads it, not of the image). False otherwise, with
// error naming the first entry refused ("an entry is neither a file, a folder nor a link:
// NAME", "a link leads outside the image: NAME -> TARGET"), or why the folder could not be read.
bool FolderImageShowsAsItIs(const std::string& folder, std::string& error);

}  // namespace platform
