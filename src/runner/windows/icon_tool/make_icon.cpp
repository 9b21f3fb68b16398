// make_icon <icon.png> <out.ico>: the Windows icon group of the program from its 256-pixel PNG
// icon. Ten images: the PNG itself at 256 pixels and 32 bits, and 48, 32 and 16 pixels at 4, 8
// and 32 bits each, as bitmaps with their transparency mask.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <climits>
#include <cstdio>

namespace {

// One entry of the icon group: its side in pixels, its bits per pixel, and its bytes just as they
// go into the file.
struct Image {
    int size;
    int bits;
    QByteArray data;
};

// Fixes the byte order to the little-endian one the icon format uses, whatever machine the tool
// runs on.
void put16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// Bitmap rows are padded to whole 32-bit units: 48 pixels at 4 bits take 24 bytes, and a 16-pixel
// mask row takes 4 although 2 would hold it.
int rowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Compares squared distances in red, green and blue; on a tie the earlier palette entry stays.
int nearest(const QList<QRgb> &palette, int red, int green, int blue)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = red - qRed(palette[i]);
        const int dg = green - qGreen(palette[i]);
        const int db = blue - qBlue(palette[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// `image` in the colours of `palette`, the error of each pixel spread over its neighbours
// (Floyd and Steinberg). The sixteen standard colours have no blue near the icon's: mapped to
// the nearest alone, it would turn teal; spread, they average to it.
QImage diffused(const QImage &image, const QList<QRgb> &palette)
{
    const int w = image.width();
    const int h = image.height();
    QImage out(w, h, QImage::Format_Indexed8);
    out.setColorTable(palette);
    // Two rows of three channels, with a spare column at either side so that the spreading below
    // needs no check at the left and right edges.
    QList<float> error(qsizetype(w + 2) * 2 * 3, 0.0f);
    auto at = [&](int row, int x, int channel) -> float & { return error[((row % 2) * (w + 2) + x + 1) * 3 + channel]; };
    for (int y = 0; y < h; ++y) {
        // Row y + 1 reuses the storage of row y - 1, so the old errors are cleared before new ones
        // are added.
        for (int x = -1; x <= w; ++x)
            for (int c = 0; c < 3; ++c)
                at(y + 1, x, c) = 0.0f;
        for (int x = 0; x < w; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const float want[3] = {qRed(pixel) + at(y, x, 0), qGreen(pixel) + at(y, x, 1), qBlue(pixel) + at(y, x, 2)};
            // Only the search uses clamped values; the error below is taken from the unclamped
            // ones, so an overshoot is passed on too.
            const int index = nearest(palette, qBound(0, int(want[0]), 255), qBound(0, int(want[1]), 255),
                                      qBound(0, int(want[2]), 255));
            out.setPixel(x, y, uint(index));
            const int got[3] = {qRed(palette[index]), qGreen(palette[index]), qBlue(palette[index])};
            for (int c = 0; c < 3; ++c) {
                const float e = want[c] - float(got[c]);
                // The shares add up to 16/16: an error of 32 gives 14 to the right and 6, 10 and 2
                // to the row below.
                at(y, x + 1, c) += e * 7 / 16;
                at(y + 1, x - 1, c) += e * 3 / 16;
                at(y + 1, x, c) += e * 5 / 16;
                at(y + 1, x + 1, c) += e * 1 / 16;
            }
        }
    }
    return out;
}

// The sixteen colours every display of four bits per pixel has.
QList<QRgb> standardSixteen()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A device-independent bitmap of twice the height: the colours bottom row first, then the
// mask that marks the transparent pixels.
QByteArray bitmapImage(const QImage &source, int bits)
{
    const int size = source.width();
    // A masked pixel shows the screen through only where its colour is black.
    const QRgb black = qRgb(0, 0, 0);
    // The palette and the dithering work on colour alone; alpha is read from `source` further
    // down.
    const QImage opaque = source.convertToFormat(QImage::Format_RGB32);
    QImage colours;
    QList<QRgb> palette;
    if (bits == 4) {
        palette = standardSixteen();
    } else if (bits == 8) {
        palette = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::PreferDither).colorTable();
        // Black must have an entry because masked pixels are written with its index; a full
        // palette gives up its last colour for it.
        if (!palette.contains(black)) {
            if (palette.size() == 256)
                palette.removeLast();
            palette.append(black);
        }
        // The header gives no colour count, which means a full table, so 8 bits need exactly 256
        // entries.
        palette.resize(256, black);
    }
    if (bits == 4)
        colours = diffused(opaque, palette);
    else if (bits == 8)
        colours = opaque.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
    // At 32 bits the palette is empty and this is -1, which that branch does not use.
    const int transparent = int(palette.indexOf(black));

    QByteArray out;
    put32(out, 40);
    put32(out, quint32(size));
    // The height covers the colour rows and the mask rows together.
    put32(out, quint32(size * 2));
    put16(out, 1);
    put16(out, quint16(bits));
    put32(out, 0);
    // Both parts in bytes: 16 pixels at 4 bits make (8 + 4) * 16 = 192.
    put32(out, quint32((rowBytes(size, bits) + rowBytes(size, 1)) * size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (QRgb colour : palette) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append(char(0));
    }

    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(rowBytes(size, bits), '\0');
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = source.pixel(x, y);
            if (bits == 32) {
                row[x * 4] = char(qBlue(pixel));
                row[x * 4 + 1] = char(qGreen(pixel));
                row[x * 4 + 2] = char(qRed(pixel));
                row[x * 4 + 3] = char(qAlpha(pixel));
            } else {
                // The same threshold of 128 as in the mask below; if they differed, a masked pixel
                // could keep a colour other than black.
                const int index = qAlpha(pixel) < 128 ? transparent : colours.pixelIndex(x, y);
                // At 4 bits two pixels share a byte, the left one in the high half: indexes 9 and
                // 12 at x = 2 and 3 make byte 1 0x9C.
                if (bits == 8)
                    row[x] = char(index);
                else
                    row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
            }
        }
        out.append(row);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(rowBytes(size, 1), '\0');
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < size; ++x) {
            if (qAlpha(source.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

} // namespace

// Returns 2 for wrong arguments and 1 for a file that cannot be used. The output is opened only
// after the whole icon is built in memory, so unusable input leaves an existing output file
// untouched.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: make_icon <icon.png> <out.ico>\n", stderr);
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    // The bytes are kept besides the decoded image because the 256-pixel entry stores them
    // unchanged.
    const QByteArray png = input.readAll();
    QImage icon;
    if (!icon.loadFromData(png, "PNG") || icon.width() != 256 || icon.height() != 256) {
        std::fprintf(stderr, "make_icon: %s is not a 256 by 256 PNG image\n", argv[1]);
        return 1;
    }
    // Scaled with premultiplied alpha, so that transparent pixels lend no colour to the edges.
    const QImage premultiplied = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QList<Image> images{{256, 32, png}};
    for (int size : {48, 32, 16}) {
        // Each size is scaled from the full image, then returned to straight alpha, which the
        // bitmap rows are written with.
        const QImage scaled = premultiplied.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        for (int bits : {4, 8, 32})
            images.append({size, bits, bitmapImage(scaled, bits)});
    }

    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    // The data starts after the 6-byte header and one 16-byte entry per image: with ten images, at
    // 166.
    quint32 offset = quint32(6 + 16 * images.size());
    for (const Image &image : images) {
        // Width and height have one byte each, where 0 stands for 256.
        out.append(char(image.size == 256 ? 0 : image.size));
        out.append(char(image.size == 256 ? 0 : image.size));
        out.append(char(image.bits == 4 ? 16 : 0));
        out.append(char(0));
        put16(out, 1);
        put16(out, quint16(image.bits));
        put32(out, quint32(image.data.size()));
        put32(out, offset);
        // Offsets follow the list's order, so the data must be appended in that order too.
        offset += quint32(image.data.size());
    }
    for (const Image &image : images)
        out.append(image.data);

    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size()) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
