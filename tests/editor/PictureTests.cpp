// The built-in pictures at 1x and 2x: what they decode to, that the painters
// still produce them, and that the 2x ones hold finer detail than the 1x ones
// enlarged.

#include "Drawing.h"

#include "resources/Resources.h"
#include "tools/artwork/Artwork.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One built-in picture: its name as the painters give it, the embedded bytes and their length, the
// size it must decode to, and its scale (1 or 2), which also indexes the found arrays in the tests
// further down.
struct PictureCase
{
    const char* file;
    // These are references bound to the resource variables themselves, so each table entry reads
    // whatever those variables hold.
    const char* const& data;
    const int& size;
    int width, height;
    int scale;
};

// Makes gtest name a failing case by its file name rather than dumping the struct's bytes.
void PrintTo (const PictureCase& c, std::ostream* os) { *os << c.file; }

const PictureCase pictureCases[] = {
    { "UI_fond.png", resource_UI_fond_png, resource_UI_fond_pngSize, 1943, 1093, 1 },
    { "jack.png", resource_jack_png, resource_jack_pngSize, 58, 60, 1 },
    { "UI_logo2.png", resource_UI_logo2_png, resource_UI_logo2_pngSize, 160, 71, 1 },
    { "UI_pedales.png", resource_UI_pedales_png, resource_UI_pedales_pngSize, 300, 560, 1 },
    { "UI_pedale_on.png", resource_UI_pedale_on_png, resource_UI_pedale_on_pngSize, 75, 100, 1 },
    { "UI_pedale_off.png", resource_UI_pedale_off_png, resource_UI_pedale_off_pngSize, 75, 100, 1 },
    { "NewComponent_tsup.png", resource_NewComponent_tsup_png, resource_NewComponent_tsup_pngSize, 52, 52, 1 },
    { "NewComponent_tsdown.png", resource_NewComponent_tsdown_png, resource_NewComponent_tsdown_pngSize, 52, 52, 1 },
    { "keyGuiComponent_vsb.png", resource_keyGuiComponent_vsb_png, resource_keyGuiComponent_vsb_pngSize, 57, 102, 1 },
    { "UI_fond@2x.png", resource_UI_fond_2x_png, resource_UI_fond_2x_pngSize, 3886, 2186, 2 },
    { "jack@2x.png", resource_jack_2x_png, resource_jack_2x_pngSize, 116, 120, 2 },
    { "UI_logo2@2x.png", resource_UI_logo2_2x_png, resource_UI_logo2_2x_pngSize, 320, 142, 2 },
    { "UI_pedales@2x.png", resource_UI_pedales_2x_png, resource_UI_pedales_2x_pngSize, 600, 1120, 2 },
    { "UI_pedale_on@2x.png", resource_UI_pedale_on_2x_png, resource_UI_pedale_on_2x_pngSize, 150, 200, 2 },
    { "UI_pedale_off@2x.png", resource_UI_pedale_off_2x_png, resource_UI_pedale_off_2x_pngSize, 150, 200, 2 },
    { "NewComponent_tsup@2x.png", resource_NewComponent_tsup_2x_png, resource_NewComponent_tsup_2x_pngSize, 104, 104, 2 },
    { "NewComponent_tsdown@2x.png", resource_NewComponent_tsdown_2x_png, resource_NewComponent_tsdown_2x_pngSize, 104, 104, 2 },
    { "keyGuiComponent_vsb@2x.png", resource_keyGuiComponent_vsb_2x_png, resource_keyGuiComponent_vsb_2x_pngSize, 114, 204, 2 },
};

class Picture : public testing::TestWithParam<PictureCase>
{
};

TEST_P (Picture, IsAnRgbaPngThatDecodesAtItsSize)
{
    const auto& c = GetParam();
    // By the PNG layout (8-byte signature, 4-byte length, "IHDR" at 12, width 16, height 20, depth
    // 24, colour type 25, interlace 28), the IHDR chunk with its CRC ends at byte 33, so the reads
    // below stay inside the data.
    ASSERT_GT (c.size, 33);
    const auto* bytes = reinterpret_cast<const unsigned char*> (c.data);
    // Header chunk: 8-bit depth, colour type 6 (RGBA), not interlaced.
    EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
    EXPECT_EQ (bytes[24], 8);
    EXPECT_EQ (bytes[25], 6);
    EXPECT_EQ (bytes[28], 0);

    // Reading the header alone proves nothing about the pixels, so the picture is also decoded;
    // hasAlphaChannel confirms the decoder kept the RGBA promised at 61.
    const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
    EXPECT_TRUE (image.hasAlphaChannel());
}

/** Repainting gives the very pixels that are built in (the encoder may
    write other bytes for them, so the decoded pixels are compared). */
TEST_P (Picture, IsWhatThePainterProduces)
{
    const auto& c = GetParam();
    // Painting needs these fonts; without them the text would come out differently and every row
    // could differ.
    ASSERT_TRUE (artwork::fontsAvailable()) << "the fonts-urw-base35 package is missing";

    const artwork::Picture* painter = nullptr;
    // The painter is looked up by the name it gives at this scale; if several match, the last one
    // wins, and if none does, 82 stops the test.
    for (const auto& p : artwork::pictures())
        if (p.fileAt (c.scale) == c.file)
            painter = &p;
    ASSERT_NE (painter, nullptr);

    // Both sides go through the same decoder, so differences in encoder output don't matter.
    const auto png = artwork::encodePng (painter->paint (c.scale));
    const auto fresh = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    const auto builtIn = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
    // Must hold before the row loop, which reads the built-in picture with the fresh one's width
    // and height.
    ASSERT_EQ (fresh.getBounds(), builtIn.getBounds());

    const juce::Image::BitmapData a (fresh, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (builtIn, juce::Image::BitmapData::readOnly);
    int differing = 0;
    // Counts differing rows, not pixels: each row is compared as width times pixelStride raw
    // bytes, which relies on both images decoding to the same pixel format.
    for (int y = 0; y < a.height; ++y)
        differing += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) != 0 ? 1 : 0;
    EXPECT_EQ (differing, 0) << "rows differ: run tools/artwork/check.sh --write and commit the pictures";
}

INSTANTIATE_TEST_SUITE_P (BuiltIn, Picture, testing::ValuesIn (pictureCases),
                          [] (const testing::TestParamInfo<PictureCase>& param)
                          {
                              return juce::File::createLegalFileName (juce::String (param.param.file).replace ("@", "_"))
                                  .replaceCharacter ('.', '_')
                                  .toStdString();
                          });

TEST (Pictures, EveryPictureIsBuiltInAt1xAnd2xTwiceItsSize)
{
    for (const auto& p : artwork::pictures())
    {
        // Indexed by scale, so slots 1 and 2 are used and slot 0 stays null.
        const PictureCase* found[3] = {};
        for (const auto& c : pictureCases)
            if (p.fileAt (c.scale) == c.file)
                found[c.scale] = &c;
        ASSERT_NE (found[1], nullptr) << p.file;
        ASSERT_NE (found[2], nullptr) << p.file;
        const auto oneX = juce::ImageCache::getFromMemory (found[1]->data, found[1]->size);
        const auto twoX = juce::ImageCache::getFromMemory (found[2]->data, found[2]->size);
        // The 1x picture must have the painter's stated size and the 2x one exactly double it, for
        // example jack 58x60 and 116x120.
        EXPECT_EQ (oneX.getWidth(), p.width) << p.file;
        EXPECT_EQ (oneX.getHeight(), p.height) << p.file;
        EXPECT_EQ (twoX.getWidth(), 2 * oneX.getWidth()) << p.file;
        EXPECT_EQ (twoX.getHeight(), 2 * oneX.getHeight()) << p.file;
    }
}

/** The 2x pictures are painted afresh at the finer size: over their whole
    area they are crisper than the 1x picture enlarged to the same size. */
TEST (Pictures, The2xPicturesAreSharperThanThe1xOnesEnlarged)
{
    for (const auto& p : artwork::pictures())
    {
        const PictureCase* found[3] = {};
        for (const auto& c : pictureCases)
            if (p.fileAt (c.scale) == c.file)
                found[c.scale] = &c;
        ASSERT_NE (found[2], nullptr) << p.file;
        const auto twoX = juce::ImageCache::getFromMemory (found[2]->data, found[2]->size);
        // The baseline is the 1x picture resampled at high quality to the 2x size, so any extra
        // detail in the 2x one must come from painting it afresh.
        const auto enlarged = juce::ImageCache::getFromMemory (found[1]->data, found[1]->size)
                                  .rescaled (twoX.getWidth(), twoX.getHeight(), juce::Graphics::highResamplingQuality);
        // The 2x picture's Laplacian variance over its whole area must be more than 1.5 times that
        // of the enlarged 1x one.
        EXPECT_GT (drawing::laplacianVariance (twoX, twoX.getBounds()), 1.5 * drawing::laplacianVariance (enlarged, enlarged.getBounds()))
            << p.file;
    }
}

TEST (Pictures, TheTwoLogoNamesShareOnePicture)
{
    // Compares the pointers, so both names must refer to the very same bytes, not merely equal
    // copies.
    EXPECT_EQ (resource_UI_logo2sm_png, resource_UI_logo2_png);
    EXPECT_EQ (resource_UI_logo2sm_pngSize, resource_UI_logo2_pngSize);
}

TEST (Pictures, ThePedalBodyIsClearWhereThePedalsColourShows)
{
    // Coordinates are in the 300x560 1x body picture.
    const auto body = juce::ImageCache::getFromMemory (resource_UI_pedales_png, resource_UI_pedales_pngSize);
    ASSERT_TRUE (body.isValid());
    // Mostly see-through in the middle of the face, solid along the rim.
    EXPECT_LT (body.getPixelAt (150, 250).getAlpha(), 100);
    EXPECT_LT (body.getPixelAt (150, 480).getAlpha(), 100);
    // A point 8 pixels in from the left edge, at mid height, on the rim.
    EXPECT_GT (body.getPixelAt (8, 280).getAlpha(), 150);
    // Clear outside the body, where the pedal's own drop shadow shows.
    EXPECT_EQ (body.getPixelAt (150, 4).getAlpha(), 0);
}
} // namespace
