// Decoding of embedded JPEG pictures with the IJG libjpeg API.
#pragma once

#include <QByteArray>
#include <QImage>

// Decodes a JPEG file's bytes into an image. Throws std::runtime_error with a
// message when the data is not a JPEG libjpeg can decode (damaged, cut short,
// empty); never aborts the process.
QImage DecodeJpeg(const QByteArray& data);
