// The window's background picture.
#pragma once

#include <QPixmap>
#include <QString>

// Decodes a JPEG picture from a file or resource. Throws std::runtime_error
// when it cannot be read or decoded.
QPixmap LoadJpegPicture(const QString& path);
