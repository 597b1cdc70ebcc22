// Drawing above 1x: the window and its controls take the 2x pictures, which
// land crisper than the 1x ones enlarged; at 1x they draw as ever.

#include "Drawing.h"
#include "EditorFixture.h"

#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/PedalLookAndFeel.h"
#include "lookandfeel/Pictures.h"
#include "resources/Resources.h"

using namespace editortest;

namespace
{
juce::Image snapshotAt (juce::Component& c, float scale)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

/** Pixels in `area` that differ between two images of one size. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// A stretch of the grille cloth that no control covers while the pedals are hidden.
const juce::Rectangle<int> cloth (120, 140, 1000, 220);
} // namespace

TEST (HighDensityDrawing, TheWindowShowsThe1xPanelAt1xAndThe2xPanelPixelForPixelAt2x)
{
    OpenEditor open;
    open.editor->timerCallback();

    // At 1x: the 1x picture at window size, exactly as it has always been drawn.
    const auto oneX = snapshotAt (*open.editor, 1.0f);
    const auto panel1x = juce::ImageCache::getFromMemory (resource_UI_fond_png, resource_UI_fond_pngSize)
                             .rescaled (1300, 730, juce::Graphics::highResamplingQuality);
    EXPECT_EQ (differingPixels (oneX, panel1x, cloth), 0);

    // At 2x: the 2x picture, each of its pixels on one device pixel.
    const auto twoX = snapshotAt (*open.editor, 2.0f);
    ASSERT_EQ (twoX.getWidth(), 2600);
    const auto panel2x = juce::ImageCache::getFromMemory (resource_UI_fond_2x_png, resource_UI_fond_2x_pngSize)
                             .rescaled (2600, 1460, juce::Graphics::highResamplingQuality);
    const auto cloth2x = cloth * 2;
    EXPECT_EQ (differingPixels (twoX, panel2x, cloth2x), 0);

    // The 1x picture enlarged by the context, as a 2x window drew it before,
    // is markedly softer.
    const auto enlarged = drawing::render (2600, 1460,
                                           [&] (juce::Graphics& g)
                                           {
                                               g.addTransform (juce::AffineTransform::scale (2.0f));
                                               g.drawImageAt (panel1x, 0, 0);
                                           });
    EXPECT_GT (drawing::laplacianVariance (twoX, cloth2x), 2.0 * drawing::laplacianVariance (enlarged, cloth2x));

    // Back at 1x the window draws as at first.
    EXPECT_EQ (differingPixels (snapshotAt (*open.editor, 1.0f), oneX, oneX.getBounds()), 0);
}

//==============================================================================
namespace
{
/** A control drawn with the built-in pictures and, side by side, with the
    very same 1x bytes given explicitly, which have no 2x version. */
struct PictureControl
{
    const char* name;
    std::function<std::unique_ptr<juce::Component> (bool builtIn)> make;
    juce::Rectangle<int> picture; // where the picture lies, at 1x
};

void PrintTo (const PictureControl& c, std::ostream* os) { *os << c.name; }

/** Owns a control together with its look-and-feel. */
template <typename Control, typename Look>
struct WithLook : Control
{
    template <typename... Args>
    explicit WithLook (std::unique_ptr<Look> l, Args&&... args) : Control (std::forward<Args> (args)...), look (std::move (l))
    {
        this->setLookAndFeel (look.get());
    }
    ~WithLook() override { this->setLookAndFeel (nullptr); }
    std::unique_ptr<Look> look;
};

std::unique_ptr<AmpLookAndFeel> ampLook (bool builtIn)
{
    if (builtIn)
        return std::make_unique<AmpLookAndFeel>();
    return std::make_unique<AmpLookAndFeel> (resource_NewComponent_tsup_png, resource_NewComponent_tsup_pngSize,
                                             resource_NewComponent_tsdown_png, resource_NewComponent_tsdown_pngSize,
                                             resource_keyGuiComponent_vsb_png, resource_keyGuiComponent_vsb_pngSize);
}

const PictureControl pictureControls[] = {
    { "lever",
      [] (bool builtIn)
      {
          auto b = std::make_unique<WithLook<juce::ToggleButton, AmpLookAndFeel>> (ampLook (builtIn), "Boost");
          b->setName ("boost1");
          b->setToggleState (true, juce::dontSendNotification);
          b->setBounds (0, 0, 50, 110);
          return std::unique_ptr<juce::Component> (std::move (b));
      },
      { 0, 30, 50, 50 } },
    { "fader",
      [] (bool builtIn)
      {
          auto s = std::make_unique<WithLook<juce::Slider, AmpLookAndFeel>> (ampLook (builtIn), "cleanEQ1");
          s->setSliderStyle (juce::Slider::LinearVertical);
          s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
          s->setRange (0.0, 1.0);
          s->setValue (0.5, juce::dontSendNotification);
          s->setBounds (0, 0, 40, 130);
          return std::unique_ptr<juce::Component> (std::move (s));
      },
      { 0, 0, 40, 130 } },
    { "footswitch",
      [] (bool builtIn)
      {
          auto look = builtIn ? std::make_unique<PedalLookAndFeel>()
                              : std::make_unique<PedalLookAndFeel> (resource_UI_pedale_on_png, resource_UI_pedale_on_pngSize,
                                                                    resource_UI_pedale_off_png, resource_UI_pedale_off_pngSize);
          auto b = std::make_unique<WithLook<juce::ToggleButton, PedalLookAndFeel>> (std::move (look), "On/Off");
          // At this size the 1x picture fills it pixel for pixel, so at 2x it is enlarged.
          b->setBounds (0, 0, 75, 100);
          return std::unique_ptr<juce::Component> (std::move (b));
      },
      { 0, 0, 75, 100 } },
    { "pedal",
      [] (bool builtIn)
      {
          auto p = builtIn ? std::make_unique<PedalComponent>()
                           : std::make_unique<PedalComponent> (resource_UI_pedales_png, resource_UI_pedales_pngSize);
          p->setBounds (0, 0, 150, 320);
          return std::unique_ptr<juce::Component> (std::move (p));
      },
      { 0, 40, 150, 280 } },
};

/** The control drawn at `scale` over the dark faceplate colour, as the
    window shows it: opaque, so that edges measure as they are seen. */
juce::Image drawnAt (juce::Component& c, int scale)
{
    return drawing::render (
        c.getWidth() * scale, c.getHeight() * scale,
        [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            c.paintEntireComponent (g, true);
        },
        juce::Colour (0xff1e1b19));
}

class PictureControlAt2x : public testing::TestWithParam<PictureControl>
{
};
} // namespace

TEST_P (PictureControlAt2x, DrawsThe2xPictureSharperAboveOneXAndAsEverAt1x)
{
    const auto builtIn = GetParam().make (true);
    const auto only1x = GetParam().make (false);

    // At 1x the built-in pictures are the given bytes, drawn the same way.
    const auto a = drawnAt (*builtIn, 1), b = drawnAt (*only1x, 1);
    EXPECT_EQ (differingPixels (a, b, a.getBounds()), 0);

    // At 2x the 2x picture replaces the enlarged 1x one in the same place,
    // and only there.
    const auto sharp = drawnAt (*builtIn, 2), soft = drawnAt (*only1x, 2);
    const auto picture = GetParam().picture * 2;
    EXPECT_EQ (differingPixels (sharp, soft, sharp.getBounds()), differingPixels (sharp, soft, picture));
    EXPECT_GT (drawing::laplacianVariance (sharp, picture), 2.0 * drawing::laplacianVariance (soft, picture));
}

INSTANTIATE_TEST_SUITE_P (Controls, PictureControlAt2x, testing::ValuesIn (pictureControls),
                          [] (const testing::TestParamInfo<PictureControl>& param) { return std::string (param.param.name); });

TEST (HighDensityDrawing, OnlyAContextAboveOneXAsksForThe2xPictures)
{
    struct Case
    {
        float scale;
        bool above;
    };
    for (const auto c : { Case { 1.0f, false }, Case { 1.25f, true }, Case { 2.0f, true }, Case { 0.5f, false } })
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (pictures::drawsAboveOneX (g), c.above) << c.scale;
    }
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    g.setOrigin ({ 3, 2 }); // a component's offset is no scale
    EXPECT_FALSE (pictures::drawsAboveOneX (g));
}

TEST (HighDensityDrawing, AFootswitchShowingItsPictureAtHalfSizeKeepsThe1xPictureAt2x)
{
    // The window's 50 x 50 footswitch: at 2x the 1x picture already lands
    // pixel for pixel, and the 2x one would only be shrunk.
    const auto& footswitch = pictureControls[2];
    ASSERT_STREQ (footswitch.name, "footswitch");
    const auto builtIn = footswitch.make (true), only1x = footswitch.make (false);
    builtIn->setBounds (0, 0, 50, 50);
    only1x->setBounds (0, 0, 50, 50);
    const auto a = drawnAt (*builtIn, 2), b = drawnAt (*only1x, 2);
    EXPECT_EQ (differingPixels (a, b, a.getBounds()), 0);
}
