/*
 * Reads the whole file into memory before decoding; a path that cannot be opened throws TError
 * naming it.
 */
#include "ui/Picture.h"

#include <QFile>

#include "platform/Application.h"  // TError
#include "platform/JpegImage.h"

QPixmap LoadJpegPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw TError(QStringLiteral("画像 %1 を読み込めません").arg(path));
    return QPixmap::fromImage(DecodeJpeg(file.readAll()));
}
