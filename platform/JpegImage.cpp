#include "platform/JpegImage.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <stdexcept>
#include <string>

#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which by default prints
// and calls exit(). Ours longjmps back into DecodeInto instead; the C++
// exception is thrown only after the decompressor has been destroyed, so no
// exception ever crosses libjpeg's C frames.

namespace {

// The same ceiling as Qt's own image readers (QImageReader::allocationLimit):
// a damaged header can claim up to 65500 x 65500 pixels, some 12 GB.
constexpr unsigned long long kMostBytes = 256ull * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so that libjpeg's pointer to it is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

ErrorManager* ErrorsOf(j_common_ptr info) { return reinterpret_cast<ErrorManager*>(info->err); }

[[noreturn]] void JumpOut(j_common_ptr info) {
    ErrorManager* errors = ErrorsOf(info);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg carries on after corrupt-data warnings ("Premature end of JPEG
// file", "Corrupt JPEG data: bad Huffman code") and fills what it could not
// read with grey. A damaged picture must fail instead, so every warning
// (level -1) ends the decoding like an error; trace messages (0 and up) are
// dropped.
void FailOnWarning(j_common_ptr info, int level) {
    if (level < 0) {
        JumpOut(info);
    }
}

// Runs the whole decompression. Holds no object with a destructor between
// setjmp and the last libjpeg call, since a longjmp would skip it. Returns
// false with errors->message set when libjpeg gave up.
bool DecodeInto(jpeg_decompress_struct* info, ErrorManager* errors, const QByteArray& data, QImage* image) {
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(info, TRUE);
    if (3ull * info->image_width * info->image_height > kMostBytes) {
        std::snprintf(errors->message, sizeof errors->message, "The JPEG picture is too large (%ux%u)",
                      info->image_width, info->image_height);
        return false;
    }
    info->out_color_space = JCS_RGB;  // greyscale and YCbCr alike come out as RGB
    jpeg_start_decompress(info);

    *image = QImage(static_cast<int>(info->output_width), static_cast<int>(info->output_height), QImage::Format_RGB888);
    if (image->isNull()) {
        std::snprintf(errors->message, sizeof errors->message, "Not enough memory for a %ux%u picture",
                      info->output_width, info->output_height);
        return false;
    }
    // One row at a time straight into the image: its rows are padded to four
    // bytes, so each row's start comes from scanLine, not from width * 3.
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->scanLine(static_cast<int>(info->output_scanline));
        jpeg_read_scanlines(info, &row, 1);
    }
    // Reads on to the end-of-image marker, so that damage after the last row
    // is noticed too.
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data) {
    if (data.isEmpty()) {
        throw std::runtime_error("The JPEG picture is empty");
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOut;
    errors.base.emit_message = FailOnWarning;

    QImage image;
    const bool decoded = DecodeInto(&info, &errors, data, &image);
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        throw std::runtime_error(errors.message);
    }
    return image;
}
