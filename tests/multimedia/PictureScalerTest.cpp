// Pictures larger than the services take are scaled and encoded again; others are left alone.
#include <gtest/gtest.h>

#include "multimedia/PictureScaler.h"
#include "support/TestPictures.h"

#include <algorithm>
#include <string>
#include <vector>

using parlavox_test::decodePicture;
using parlavox_test::Fill;
using parlavox_test::makePicture;
using namespace std::string_literals;

TEST(PictureScaler, OnlyPicturesOverTheLimitsArriveWithALongEdgeOf2048) {
    struct Case {
        const char* name;
        std::string picture;
        int width; // after scaling
        int height;
        std::string mimeType;
    };
    const std::vector<Case> cases = {
        {"9000 x 6000 JPEG", makePicture(9000, 6000, "jpeg"), 2048, 1365, "image/jpeg"},
        {"900 x 9000 PNG", makePicture(900, 9000, "png"), 205, 2048, "image/jpeg"},
        // Smaller than the loader's look at the header: its size is only known once the loader is closed.
        {"8001 x 1 PNG of a few hundred bytes", makePicture(8001, 1, "png"), 2048, 1, "image/jpeg"},
        {"over 5 MB at 2400 x 1000", makePicture(2400, 1000, "png", false, Fill::Noise), 2048, 853, "image/jpeg"},
        // Transparency stays, so it stays PNG; smaller than 2048 already, it is halved until it fits in 5 MB.
        {"over 5 MB with alpha at 1500 x 1000", makePicture(1500, 1000, "png", true, Fill::Noise), 750, 500,
         "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PictureScaler::needsScaling(c.picture));
        const ScaledPicture scaled = PictureScaler::scale(c.picture);
        EXPECT_EQ(scaled.mimeType, c.mimeType);
        EXPECT_LE(scaled.bytes.size(), PictureScaler::maxBytes);
        const auto decoded = decodePicture(scaled.bytes);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.alpha, c.mimeType == "image/png");
    }

    // Within the limits, up to the edge: left alone.
    for (const std::string& picture :
         {makePicture(8000, 10, "png"), makePicture(3000, 2000, "jpeg"), makePicture(40, 30, "png", true)}) {
        EXPECT_FALSE(PictureScaler::needsScaling(picture));
    }
    // Not a picture any loader reads: nothing to scale, and scaling says why.
    EXPECT_FALSE(PictureScaler::needsScaling("RIFF\x24\0\0\0WEBPVP8 "s));
    EXPECT_THROW(PictureScaler::scale(std::string(6u << 20, 'x')), std::runtime_error);
}
