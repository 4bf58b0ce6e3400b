#pragma once

#include <QByteArray>
#include <QString>

// Replacing a file whole, as the program saves every file: written aside in
// the target's folder, then renamed over the target, so a reader sees the
// old file or the new one and a failed save leaves the old one as it was.
//
// QSaveFile does the same but follows a link wherever it leads and renames
// over the link's target: a link that another user put in /tmp under the
// name being saved made the save replace the saver's own file elsewhere. It
// also replaces a device, a FIFO or a socket by a regular file. Here a link
// in a folder that others may write to (its group or everyone) is followed
// only when it is the saver's own or the folder owner's, the kernel's rule
// for sticky folders; whoever else made it might have pointed it anywhere.
// Only a regular file is replaced; anything else is named and left alone.
//
// The reason the file was not written, in words; empty when it was.
QString writeWholeFile(const QString& path, const QByteArray& bytes);
