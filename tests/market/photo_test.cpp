/*
 * Tests shopPhoto, which turns uploaded picture bytes into a JPEG. Large pictures are scaled so
 * the longest side is 1280 with the aspect kept, small ones keep their size, transparency turns
 * white, and bytes that do not decode give an empty result. encoded and decoded write a QImage
 * into memory and read a JPEG back.
 */
#include "market/shop_photo.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

QImage decoded(const QByteArray& bytes) {
    return QImage::fromData(bytes, "JPEG");
}

TEST(ShopPhoto, LargePicturesShrinkToTheLongestSideAsJpeg) {
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(QColor(200, 30, 30));
    const auto photo = shopPhoto(encoded(big, "PNG"));
    ASSERT_TRUE(photo);
    // FF D8 FF is the JPEG start marker. 4000 by 3000 scales by 0.32 to 1280 by 960, and
    // compression may shift the colour slightly.
    EXPECT_TRUE(photo->startsWith("\xFF\xD8\xFF"));
    const QImage out = decoded(*photo);
    EXPECT_EQ(out.size(), QSize(1280, 960));
    EXPECT_NEAR(QColor(out.pixel(640, 480)).red(), 200, 8);
}

TEST(ShopPhoto, SmallPicturesKeepTheirSizeAndTransparencyTurnsWhite) {
    QImage small(300, 500, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    const auto photo = shopPhoto(encoded(small, "PNG"));
    ASSERT_TRUE(photo);
    const QImage out = decoded(*photo);
    EXPECT_EQ(out.size(), QSize(300, 500));
    EXPECT_GT(QColor(out.pixel(10, 10)).lightness(), 245);
}

TEST(ShopPhoto, FilesThatAreNotPicturesAreRefused) {
    EXPECT_FALSE(shopPhoto(QByteArray("%PDF-1.7 not a picture")));
    EXPECT_FALSE(shopPhoto(QByteArray()));
    // The first 40 bytes of a valid PNG form a truncated file, which is refused as well.
    EXPECT_FALSE(shopPhoto(encoded(QImage(64, 64, QImage::Format_RGB32), "PNG").left(40)));
}

} // namespace
