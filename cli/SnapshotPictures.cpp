// Drawing the window, the panel or one control offscreen, within the size
// limits of a picture.

#include "ParameterSettings.h"
#include "SnapshotPictures.h"

#include "editor/PluginEditor.h"
#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/CommandLookAndFeel.h"
#include "lookandfeel/NavigationLookAndFeel.h"
#include "lookandfeel/PedalLookAndFeel.h"
#include "lookandfeel/Pictures.h"
#include "plugin/PluginProcessor.h"
#include "resources/Resources.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace cli::snapshot
{
namespace
{
// The largest picture the tool draws: a side, and the pixels in all (four
// bytes each). A zoomed control can ask for far more than memory holds.
constexpr int maxPictureSide = 16384;
// 40 million pixels at four bytes each is 160 MB. The 1300x730 panel passes at zoom 6 (7800 x
// 4380, 34.2 million) and is refused at zoom 7 (9100 x 5110, 46.5 million).
constexpr juce::int64 maxPicturePixels = 40'000'000;

/** Empty when a w x h picture can be drawn; else why not. */
juce::String checkPictureSize (juce::int64 w, juce::int64 h)
{
    // Callers pass 64-bit products, so a large zoom cannot overflow before the check.
    if (w <= maxPictureSide && h <= maxPictureSide && w * h <= maxPicturePixels)
        return {};
    return "the picture would be " + juce::String (w) + " x " + juce::String (h) + " pixels (size times zoom); the tool draws at most "
           + juce::String (maxPictureSide) + " pixels a side and " + juce::String (maxPicturePixels / 1'000'000) + " million in all";
}

/** Empty when the picture's memory was there to draw into. */
juce::String checkAllocated (const juce::Image& image)
{
    // An image whose memory could not be had may be null or have no pixel data. Both cases are
    // reported instead of drawing into nothing.
    if (image.isNull() || juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data == nullptr)
        return "not enough memory for a picture of " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) + " pixels";
    return {};
}

// The colours behind the controls in the window: the faceplate, the covering
// of the top strip and a pedal's body.
const juce::Colour faceplateColour (0xff1e1b19), stripColour (0xffcdb68c), pedalColour (0xff8b6914);

/** Everything needed to draw one control: the look-and-feels, the control and
    what sits behind it. */
struct Scene
{
    // The look-and-feels are declared before the controls, so they are destroyed after them.
    AmpLookAndFeel amp;
    PedalLookAndFeel pedal;
    CommandLookAndFeel command;
    NextLookAndFeel next;
    PreviousLookAndFeel previous;

    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ToggleButton> button;
    // The colour filled behind the control when --background is not given.
    juce::Colour behind;

    // Each control is detached from its look-and-feel before any member is destroyed, so no
    // look-and-feel goes away while a control still refers to it.
    ~Scene()
    {
        if (slider != nullptr)
            slider->setLookAndFeel (nullptr);
        if (button != nullptr)
            button->setLookAndFeel (nullptr);
    }
};

// Builds a free-standing slider at (0, 0) with the given range and a step of 0, so any value in
// the range can be shown.
std::unique_ptr<juce::Slider> makeSlider (juce::Slider::SliderStyle style, bool textBox, double minimum, double maximum,
                                          double value, const juce::String& name, const juce::String& caption,
                                          juce::LookAndFeel& lookAndFeel, juce::Point<int> size)
{
    auto s = std::make_unique<juce::Slider> (name);
    s->setSliderStyle (style);
    s->setRange (minimum, maximum, 0.0);
    // Without a text box the slider's whole bounds go to the control. The meter is the one caller
    // that keeps the default text box.
    if (! textBox)
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    // The caption is stored as the component ID, not as the slider's name, which comes from
    // --name.
    s->setComponentID (caption);
    s->setLookAndFeel (&lookAndFeel);
    // The value is clamped to the range: --value 3 on an amp knob draws 1, and 0 on a pedal knob
    // draws 0.001.
    s->setValue (juce::jlimit (minimum, maximum, value), juce::dontSendNotification);
    s->setBounds (0, 0, size.x, size.y);
    return s;
}

// text is the button's label, while name is set separately and is what --name changes.
std::unique_ptr<juce::ToggleButton> makeButton (const juce::String& name, const juce::String& text, bool on,
                                                juce::LookAndFeel& lookAndFeel, juce::Point<int> size)
{
    auto b = std::make_unique<juce::ToggleButton> (text);
    b->setName (name);
    b->setToggleState (on, juce::dontSendNotification);
    b->setLookAndFeel (&lookAndFeel);
    b->setBounds (0, 0, size.x, size.y);
    return b;
}

/** Builds the control of the given kind; returns an error message, or nothing. */
juce::String build (const SnapshotOptions& o, Scene& scene)
{
    // A default is used only when the option was not given; an empty caption or name counts as not
    // given.
    auto sizeOr = [&o] (int w, int h) { return o.size.value_or (juce::Point<int> (w, h)); };
    auto text = [&o] (const char* fallback) { return o.caption.isNotEmpty() ? o.caption : juce::String (fallback); };
    auto nameOr = [&o] (const char* fallback) { return o.name.isNotEmpty() ? o.name : juce::String (fallback); };
    // Buttons are on from 0.5. With no --value they are off, while knobs and faders sit in the
    // middle.
    const bool on = o.value.value_or (0.0) >= 0.5;
    const auto& k = o.control;

    if (k == "amp-knob")
    {
        scene.slider = makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, false, 0.0, 1.0, o.value.value_or (0.5),
                                   nameOr ("preGainBody1"), text ("Body Ch.1"), scene.amp, sizeOr (100, 100));
        scene.behind = faceplateColour;
    }
    else if (k == "fader")
    {
        scene.slider = makeSlider (juce::Slider::LinearVertical, false, 0.0, 1.0, o.value.value_or (0.5),
                                   nameOr ("cleanEQ1"), text ("1"), scene.amp, sizeOr (40, 130));
        scene.behind = faceplateColour;
    }
    else if (k == "lever")
    {
        scene.button = makeButton (nameOr ("midboost1"), text ("Mid Boost"), on, scene.amp, sizeOr (50, 110));
        scene.behind = faceplateColour;
    }
    else if (k == "pedal-knob")
    {
        scene.slider = makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, false, 0.001, 1.0, o.value.value_or (0.5),
                                   nameOr ("PEDAL_Delay401"), text ("Time"), scene.pedal, sizeOr (60, 80));
        scene.behind = pedalColour;
    }
    else if (k == "footswitch")
    {
        scene.button = makeButton (nameOr ("PEDAL_Delay499"), text ("On/Off"), on, scene.pedal, sizeOr (50, 50));
        scene.behind = pedalColour;
    }
    else if (k == "pedalboard-button")
    {
        // The pedalboard button and the volume knob use fixed names and captions, so --name and
        // --caption do not change them.
        scene.button = makeButton ("pedalboard", "pedalboard", on, scene.command, sizeOr (96, 50));
        scene.behind = stripColour;
    }
    else if (k == "volume-knob")
    {
        scene.slider = makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, false, 0.0, 1.0, o.value.value_or (0.5),
                                   "volume", "Main Volume", scene.command, sizeOr (96, 96));
        // These colours are set on the volume knob itself, on top of what its look-and-feel gives.
        scene.slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xff372b42));
        scene.slider->setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::whitesmoke);
        scene.slider->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::whitesmoke);
        scene.behind = stripColour;
    }
    else if (k == "meter")
    {
        // Like the window's meters: a vertical slider that keeps the default text box.
        scene.slider = makeSlider (juce::Slider::LinearVertical, true, 0.0, 100.0, o.value.value_or (50.0),
                                   nameOr ("levelIn"), "In", scene.command, sizeOr (20, 96));
        scene.behind = stripColour;
    }
    else if (k == "next" || k == "prev")
    {
        const bool isNext = k == "next";
        // The cast gives both branches of the conditional a common type, since the next and
        // previous look-and-feels are different classes.
        scene.button = makeButton (isNext ? "NEXT1" : "PREV1", "", on, isNext ? static_cast<juce::LookAndFeel&> (scene.next)
                                                                                : scene.previous,
                                   sizeOr (30, 30));
        scene.behind = pedalColour;
    }
    else
    {
        // For an unknown kind nothing is built, and the Scene holds no control.
        return "unknown control kind '" + k + "' (see 'brindlecrest snapshot --help')";
    }
    return {};
}

/** The panel picture at window size with every amplifier control drawn at
    its place, to see that the printed legends line up with the controls. */
juce::Image drawAmpPanel (const SnapshotOptions& o, juce::String& error)
{
    // Each entry gives a control's fixed place in the 1300x730 window, in window pixels.
    struct Place
    {
        const char* id;
        const char* caption;
        int x, y, w, h;
    };
    static const Place knobs[] = {
        { "preGainBody1", "Body Ch.1", 310, 452, 100, 100 },   { "preGainDetail1", "Detail Ch.1", 390, 452, 100, 100 },
        { "preGainBody2", "Body Ch.2", 310, 572, 100, 100 },   { "preGainDetail2", "Detail Ch.2", 390, 572, 100, 100 },
        { "volumeClean", "Volume Clean", 760, 452, 100, 100 }, { "volumeDrive", "Volume DRive", 760, 572, 100, 100 },
        { "presence", "Presence", 860, 517, 100, 100 },        { "reverb", "Reverb", 1000, 517, 100, 100 },
    };
    static const Place levers[] = {
        { "chanelDrive", "Chanel", 145, 515, 50, 110 },      { "midboost1", "Mid Boost", 210, 444, 50, 110 },
        { "midboost2", "Mid Boost", 210, 564, 50, 110 },     { "boost1", "Boost", 260, 444, 50, 110 },
        { "boost2", "Boost", 260, 564, 50, 110 },            { "reverbType2", "Reverb Type", 1093, 510, 50, 110 },
    };

    AmpLookAndFeel amp;
    CommandLookAndFeel command;
    juce::Component window;
    window.setBounds (0, 0, 1300, 730);
    juce::OwnedArray<juce::Component> controls;
    // One --value sets every control. Knobs and faders get v, levers are on from 0.5, and the
    // meters get 100 × v, so the default 0.5 gives 50.
    const double v = o.value.value_or (0.5);

    for (auto& k : knobs)
        controls.add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, false, 0.0, 1.0, v, k.id, k.caption, amp,
                                  { k.w, k.h }))
            ->setTopLeftPosition (k.x, k.y);
    // Five bands sit in two rows, with x at 510 + 40 × band; row 0 is cleanEQ at y 447 and row 1
    // is driveEQ at y 567. Band 2 of row 1 is driveEQ3 at (590, 567).
    for (int band = 0; band < 5; ++band)
        for (int row = 0; row < 2; ++row)
            controls.add (makeSlider (juce::Slider::LinearVertical, false, 0.0, 1.0, v,
                                      (row == 0 ? "cleanEQ" : "driveEQ") + juce::String (band + 1),
                                      juce::String (band + 1), amp, { 40, 130 }))
                ->setTopLeftPosition (510 + 40 * band, row == 0 ? 447 : 567);
    for (auto& l : levers)
        controls.add (makeButton (l.id, l.caption, v >= 0.5, amp, { l.w, l.h }))->setTopLeftPosition (l.x, l.y);

    auto* volume = controls.add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, false, 0.0, 1.0, v, "volume",
                                             "Main Volume", command, { 96, 96 }));
    volume->setTopLeftPosition (1024, 0);
    controls.add (makeSlider (juce::Slider::LinearVertical, true, 0.0, 100.0, 100.0 * v, "levelIn", "In", command,
                              { 20, 96 }))
        ->setTopLeftPosition (20, 0);
    controls.add (makeSlider (juce::Slider::LinearVertical, true, 0.0, 100.0, 100.0 * v, "levelOut", "Out", command,
                              { 20, 96 }))
        ->setTopLeftPosition (1130, 0);
    controls.add (makeButton ("pedalboard", "pedalboard", false, command, { 96, 50 }))->setTopLeftPosition (60, 23);

    // The controls the framework draws itself, in the window's colours, for context.
    const juce::Colour ink (CommandLookAndFeel::inkColour);
    // These plain framework controls are created with new and handed at once to controls, which
    // owns and deletes them.
    auto* hq = new juce::ToggleButton ("HQ reverb");
    controls.add (hq);
    for (auto id : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId,
                     juce::ToggleButton::tickDisabledColourId })
        hq->setColour (id, ink);
    hq->setBounds (900, 0, 96, 96);
    auto* cabinet = new juce::ComboBox ("cab");
    controls.add (cabinet);
    cabinet->addItem ("US C12", 8);
    cabinet->setSelectedId (8, juce::dontSendNotification);
    cabinet->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1b1b1e));
    for (auto id : { juce::ComboBox::textColourId, juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId,
                     juce::ComboBox::arrowColourId, juce::ComboBox::focusedOutlineColourId })
        cabinet->setColour (id, juce::Colour (0xff9e9e9e));
    cabinet->setBounds (980, 637, 230, 40);
    for (auto [text, y] : { std::pair<const char*, int> { "Visit quorvanex.example", 60 }, { "Pay me a beer", 78 } })
    {
        auto* link = new juce::HyperlinkButton (text, {});
        controls.add (link);
        link->setJustificationType (juce::Justification::centredRight);
        link->setColour (juce::HyperlinkButton::textColourId, ink);
        link->setBounds (1150, y, 130, 18);
    }

    for (auto* c : controls)
        window.addAndMakeVisible (c);

    const int zoom = o.zoom;
    // The size is checked before the image is allocated, so a refused zoom costs no memory.
    if (error = checkPictureSize (1300 * zoom, 730 * zoom); error.isNotEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, 1300 * zoom, 730 * zoom, true);
    if (error = checkAllocated (image); error.isNotEmpty())
        return {};
    {
        // The Graphics lives in an inner scope that ends before the image is returned, so all
        // drawing on it has finished.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) zoom));
        // Zoomed, the pictures' 2x versions at twice the size fill the same places.
        const int scale = pictures::scaleFor (g);
        const auto quality = juce::Graphics::highResamplingQuality;
        // drawImage below stretches whichever picture is chosen, whatever its pixel size, over the
        // full window area.
        const auto background = pictures::fitted ({}, scale, 1300, 730, resource_UI_fond_png, resource_UI_fond_pngSize,
                                                  resource_UI_fond_2x_png, resource_UI_fond_2x_pngSize, quality);
        // Without a valid picture, the image keeps its cleared, transparent pixels there.
        if (background.isValid())
            g.drawImage (background, 0, 0, 1300, 730, 0, 0, background.getWidth(), background.getHeight());
        pictures::drawInto (g,
                            pictures::fitted ({}, scale, 46, 48, resource_jack_png, resource_jack_pngSize,
                                              resource_jack_2x_png, resource_jack_2x_pngSize, quality),
                            { 80, 546, 46, 48 });
        pictures::drawInto (g,
                            pictures::fitted ({}, scale, 100, 45, resource_UI_logo2_png, resource_UI_logo2_pngSize,
                                              resource_UI_logo2_2x_png, resource_UI_logo2_2x_pngSize, quality),
                            { 1180, 10, 100, 45 });
        // The version text is drawn twice: dark grey 2 pixels right and down, then light on top,
        // which gives a shadow.
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.setColour (juce::Colours::darkgrey);
        g.drawFittedText ("V1.0.1", 952, 412, 130, 20, juce::Justification::centred, 1);
        g.setColour (juce::Colours::whitesmoke);
        g.drawFittedText ("V1.0.1", 950, 410, 130, 20, juce::Justification::centred, 1);
        // The controls are painted last, over the panel. The origin moves to each control's place
        // because paintEntireComponent draws from the component's own (0, 0).
        for (auto* c : controls)
        {
            g.saveState();
            g.setOrigin (c->getPosition());
            c->paintEntireComponent (g, true);
            g.restoreState();
        }
    }
    // The look-and-feels are detached and the window emptied before the local look-and-feels and
    // components are destroyed at return.
    for (auto* c : controls)
        c->setLookAndFeel (nullptr);
    window.removeAllChildren();
    return image;
}
} // namespace

// Opens the editor of a fresh processor with the --set values applied in order; the first value
// refused stops drawing and returns its reason.
juce::Image drawWindow (const SnapshotOptions& o, juce::String& error)
{
    auto processor = std::make_unique<BrindlecrestAudioProcessor>();
    for (const auto& setting : o.settings)
        if (error = presets::applyParameterSetting (*processor, setting); error.isNotEmpty())
            return {};

    // The editor is owned here and freed before the processor, which was created first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    // The concrete editor type is needed to call its timerCallback directly.
    auto* window = dynamic_cast<BrindlecrestAudioProcessorEditor*> (editor.get());
    if (window == nullptr)
    {
        error = "the plug-in made no editor";
        return {};
    }
    // The first tick brings the pedal rows up when "pedalboard" is on.
    window->timerCallback();
    // The window's size is only known once the editor exists, so the check comes after it is made.
    if (error = checkPictureSize ((juce::int64) window->getWidth() * o.zoom, (juce::int64) window->getHeight() * o.zoom);
        error.isNotEmpty())
        return {};
    // The snapshot is rendered at zoom times the window's size: a 1300x730 window at --zoom 2
    // gives 2600x1460.
    auto image = window->createComponentSnapshot (window->getLocalBounds(), true, (float) o.zoom);
    editor.reset();
    error = checkAllocated (image);
    return image;
}

juce::Image drawControl (const SnapshotOptions& o, juce::String& error)
{
    // The panel builds its own controls and look-and-feels and uses no Scene.
    if (o.control == "amp-panel")
        return drawAmpPanel (o, error);

    Scene scene;
    error = build (o, scene);
    if (error.isNotEmpty())
        return {};

    // The colour is checked after the kind, so an unknown kind is reported first. With no
    // --background, the kind's own colour from build() is used.
    const auto background = parseBackground (o.background, scene.behind);
    if (! background)
    {
        error = "--background wants RRGGBB, AARRGGBB or none, got '" + o.background + "'";
        return {};
    }

    // When build() returned no error it made exactly one of the slider and the button.
    juce::Component& control = scene.slider != nullptr ? static_cast<juce::Component&> (*scene.slider) : *scene.button;
    if (error = checkPictureSize ((juce::int64) control.getWidth() * o.zoom, (juce::int64) control.getHeight() * o.zoom);
        error.isNotEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, control.getWidth() * o.zoom, control.getHeight() * o.zoom, true);
    if (error = checkAllocated (image); error.isNotEmpty())
        return {};
    juce::Graphics g (image);
    // The fill comes before the zoom transform and covers the whole image; "none" fills with
    // transparent black, leaving the picture clear.
    g.fillAll (*background);
    g.addTransform (juce::AffineTransform::scale ((float) o.zoom));
    // With --hover, the look-and-feel draws the button as highlighted and not pressed, with no
    // mouse involved. On a slider, --hover has no effect.
    if (scene.button != nullptr && o.hover)
        scene.button->getLookAndFeel().drawToggleButton (g, *scene.button, true, false);
    else
        control.paintEntireComponent (g, true);
    return image;
}
} // namespace cli::snapshot
