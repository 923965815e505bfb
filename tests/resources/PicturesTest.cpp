// The embedded pictures as the program finds them in its Qt resources, and
// DecodeJpeg on good and damaged data.
#include "platform/JpegImage.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/support/CaseName.h"

namespace {

QByteArray ReadResource(const char* path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing resource " << path;
        return {};
    }
    return file.readAll();
}

QByteArray Background() { return ReadResource(":/mirelo/background.jpg"); }

unsigned Byte(const QByteArray& data, qsizetype at) { return static_cast<unsigned char>(data[at]); }

// The JPEG markers from the start of the file up to and including the start
// of scan (0xDA), and the offset where the scan's coded data begins.
struct Header {
    std::vector<unsigned> markers;
    qsizetype scanData = -1;
};

Header ReadHeader(const QByteArray& jpeg) {
    Header header;
    if (jpeg.size() < 2 || Byte(jpeg, 0) != 0xFF || Byte(jpeg, 1) != 0xD8) return header;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && Byte(jpeg, at) == 0xFF) {
        const unsigned marker = Byte(jpeg, at + 1);
        const qsizetype length = static_cast<qsizetype>(Byte(jpeg, at + 2) << 8 | Byte(jpeg, at + 3));
        header.markers.push_back(marker);
        at += 2 + length;
        if (marker == 0xDA) {
            header.scanData = at;
            break;
        }
    }
    return header;
}

bool Has(const std::vector<unsigned>& markers, unsigned marker) {
    return std::find(markers.begin(), markers.end(), marker) != markers.end();
}

// Mean of each colour over a band of whole rows.
struct Mean {
    double red = 0, green = 0, blue = 0;
    double Lightness() const { return (red + green + blue) / 3; }
};

Mean MeanOfRows(const QImage& image, int firstRow, int rowCount) {
    Mean mean;
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            mean.red += c.red();
            mean.green += c.green();
            mean.blue += c.blue();
        }
    }
    const double n = double(rowCount) * image.width();
    mean.red /= n;
    mean.green /= n;
    mean.blue /= n;
    return mean;
}

TEST(Background, DecodesToTheWindowsPictureSizeShowingSkyOverSea) {
    const QImage image = DecodeJpeg(Background());
    ASSERT_EQ(image.width(), 1000);
    ASSERT_EQ(image.height(), 606);

    const Mean sky = MeanOfRows(image, 0, 60);
    const Mean sea = MeanOfRows(image, image.height() - 60, 60);
    EXPECT_GT(sky.blue, sky.red + 40) << "the top is not blue sky";
    EXPECT_GT(sky.Lightness(), sea.Lightness() + 20) << "the sea is not darker than the sky";
}

TEST(Background, IsABaselineJfifJpeg) {
    const QByteArray jpeg = Background();
    const Header header = ReadHeader(jpeg);
    ASSERT_GT(header.scanData, 0) << "no start of scan found";
    EXPECT_EQ(header.markers.front(), 0xE0u) << "JFIF's APP0 must follow the start of image";
    EXPECT_TRUE(jpeg.mid(6, 5) == QByteArray("JFIF\0", 5));
    EXPECT_TRUE(Has(header.markers, 0xC0)) << "no baseline frame (SOF0)";
    EXPECT_FALSE(Has(header.markers, 0xC2)) << "progressive frame (SOF2)";
    EXPECT_LT(jpeg.size(), 150 * 1024);
}

// Encodes a small picture with libjpeg: every chroma component at full
// resolution, so that each row keeps its own colour.
QByteArray EncodeJpeg(const QImage& rgb, bool grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (grey) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    } else {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

void ExpectNear(QColor actual, QColor expected, int x, int y) {
    constexpr int kTolerance = 6;  // quality 100 still rounds a little
    EXPECT_NEAR(actual.red(), expected.red(), kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.green(), expected.green(), kTolerance) << "at " << x << "," << y;
    EXPECT_NEAR(actual.blue(), expected.blue(), kTolerance) << "at " << x << "," << y;
}

// A width of 5 pixels makes 15 bytes of RGB per row while the image's rows
// are 16 bytes apart: rows written back to back would drift sideways.
TEST(DecodeJpeg, KeepsEachRowInPlaceWhenRowsArePadded) {
    const QColor rowColours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 210), QColor(240, 240, 60),
                                 QColor(20, 20, 20)};
    QImage source(5, 5, QImage::Format_RGB888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) source.setPixelColor(x, y, rowColours[y]);
    ASSERT_NE(source.bytesPerLine(), 5 * 3);

    const QImage image = DecodeJpeg(EncodeJpeg(source, false));
    ASSERT_EQ(image.size(), source.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ExpectNear(image.pixelColor(x, y), rowColours[y], x, y);
}

TEST(DecodeJpeg, TurnsAGreyPictureIntoEqualRedGreenBlue) {
    QImage source(7, 3, QImage::Format_RGB888);
    source.fill(QColor(90, 90, 90));
    const QImage image = DecodeJpeg(EncodeJpeg(source, true));
    ASSERT_EQ(image.size(), source.size());
    ExpectNear(image.pixelColor(6, 2), QColor(90, 90, 90), 6, 2);
}

// Damaged pictures, each made from the embedded background.
struct DamageCase {
    const char* name;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
    QByteArray (*damage)(const QByteArray& good);
    const char* messagePart;  // a part of libjpeg's message, or "" for any
};

QByteArray HalfwayCut(const QByteArray& good) { return good.left(good.size() / 2); }

QByteArray HeaderOnly(const QByteArray& good) { return good.left(ReadHeader(good).scanData); }

// Bytes changed inside the scan that form no marker decode to a different
// picture without complaint: JPEG has no checksum, and libjpeg-turbo's fast
// Huffman path reads an invalid code as zero. What a decoder can notice is
// structure, so the scan is damaged with a stray end-of-image marker halfway.
QByteArray MarkerInScan(const QByteArray& good) {
    QByteArray bad = good;
    const qsizetype middle = (ReadHeader(good).scanData + good.size()) / 2;
    bad[middle] = '\xFF';
    bad[middle + 1] = '\xD9';
    return bad;
}

QByteArray WithoutEndMarker(const QByteArray& good) { return good.left(good.size() - 2); }

// The frame header (SOF0) claims 65500 x 65500 pixels, some 12 GB.
QByteArray HugeSize(const QByteArray& good) {
    QByteArray bad = good;
    const qsizetype frame = bad.indexOf(QByteArray("\xFF\xC0", 2));
    // marker (2), length (2), precision (1), then height and width, 2 bytes each
    bad.replace(frame + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));
    return bad;
}

QByteArray Empty(const QByteArray&) { return {}; }

QByteArray Garbage(const QByteArray&) { return QByteArray("this is no picture at all\n"); }

class DamagedJpeg : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedJpeg, RaisesAnErrorInsteadOfShowingGrey) {
    const QByteArray good = Background();
    ASSERT_GT(ReadHeader(good).scanData, 0);
    const QByteArray bad = GetParam().damage(good);
    try {
        const QImage image = DecodeJpeg(bad);
        ADD_FAILURE() << "decoded a " << image.width() << "x" << image.height() << " picture";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()), "");
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos)
            << "message: " << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedJpeg,
                         testing::Values(DamageCase{"Empty", Empty, "empty"},
                                         DamageCase{"Garbage", Garbage, "Not a JPEG file"},
                                         DamageCase{"CutHalfway", HalfwayCut, "Premature end of JPEG file"},
                                         DamageCase{"HeaderOnly", HeaderOnly, "Premature end of JPEG file"},
                                         DamageCase{"MarkerInScan", MarkerInScan, "Corrupt JPEG data"},
                                         DamageCase{"EndMarkerMissing", WithoutEndMarker, "Premature end of JPEG file"},
                                         DamageCase{"HugeSize", HugeSize, "too large"}),
                         CaseName{});

// However short the file is cut, the missing rest is noticed: in the
// headers, in the scan, or in the end marker's place.
TEST(DamagedJpeg, EveryCutOfTheFileRaisesAnError) {
    const QByteArray good = Background();
    int decoded = 0;
    for (qsizetype length = 1; length < good.size(); length += 97) {
        try {
            DecodeJpeg(good.left(length));
            ++decoded;
            ADD_FAILURE() << "cut at " << length << " bytes decoded";
        } catch (const std::runtime_error&) {}
        if (decoded > 3) break;  // one fault, not hundreds of lines
    }
}

// Changed bytes anywhere may or may not be noticed (see MarkerInScan), but
// they never end the process or escape as anything but std::runtime_error;
// and what does decode is a whole picture: the decoder's format, and, when
// every change lies in the scan after the headers, the picture's own size.
TEST(DamagedJpeg, ChangedBytesNeverCrash) {
    const QByteArray good = Background();
    // The start of scan marker ends the headers that give the size.
    const qsizetype scanStart = good.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scanStart, 0);
    const QImage original = DecodeJpeg(good);
    unsigned state = 12345;  // a fixed sequence, so a failure can be replayed
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    int decodedWithHeadersKept = 0;
    for (int round = 0; round < 200; ++round) {
        QByteArray bad = good;
        bool headersKept = true;
        for (int n = 0; n < 8; ++n) {
            // Every other round keeps its changes in the scan.
            const unsigned span = static_cast<unsigned>(round % 2 == 0 ? bad.size() : bad.size() - scanStart - 2);
            const auto at = static_cast<qsizetype>(next() % span) + (round % 2 == 0 ? 0 : scanStart + 2);
            headersKept = headersKept && at > scanStart + 1;
            bad[at] = static_cast<char>(next() >> 24);
        }
        try {
            const QImage image = DecodeJpeg(bad);
            EXPECT_EQ(image.format(), original.format()) << "round " << round;
            if (headersKept) {
                ++decodedWithHeadersKept;
                EXPECT_EQ(image.size(), original.size()) << "round " << round;
            }
        } catch (const std::runtime_error&) {}
    }
    // Damage in the scan mostly decodes (to a picture with wrong pixels):
    // the size check above must have had something to look at.
    EXPECT_GT(decodedWithHeadersKept, 0);
}

TEST(Icon, IsA32By32PalettePictureWithATransparentBackground) {
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(ReadResource(":/mirelo/icon.png"), "PNG"));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.format(), QImage::Format_Indexed8);
    EXPECT_GE(icon.colorCount(), 2);
    EXPECT_LE(icon.colorCount(), 256);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "corner not transparent";
    const QColor middle = icon.pixelColor(16, 24);
    EXPECT_EQ(middle.alpha(), 255);
}

// The Windows icon is read from the source folder: only the Windows build
// embeds it. Its directory entry says 32 x 32 with 8 bits per pixel.
TEST(Icon, WindowsIconIsA32By32With256Colours) {
    QFile file(MIRELO_RESOURCES_DIR "/icon.ico");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    ASSERT_GE(ico.size(), 6 + 16);
    auto word = [&](qsizetype at) { return Byte(ico, at) | Byte(ico, at + 1) << 8; };
    EXPECT_EQ(word(2), 1u) << "not an icon file";
    EXPECT_EQ(word(4), 1u) << "one picture expected";
    EXPECT_EQ(Byte(ico, 6), 32u);  // width
    EXPECT_EQ(Byte(ico, 7), 32u);  // height
    EXPECT_EQ(word(6 + 6), 8u);    // bits per pixel
}

}  // namespace
