// The Standalone application: the plug-in in a window of its own, playing
// through ALSA or JACK, ready for a guitar. Its input is live when it opens
// (the framework's own app starts muted), a bar across the top says so when
// there is no input to play and what to do about it, the factory sounds are
// in its Options menu, and the audio device, the window's place and the
// amplifier's settings are kept in ~/.config/Brindlecrest.settings between
// runs, with the valve stages' oversampling chosen in the same menu. What the sound libraries print on their own is kept quiet unless
// the app is started with --verbose (or BRINDLECREST_VERBOSE=1).

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "StandaloneJack.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <iostream>

namespace
{
/** Set when the system asks the app to end (SIGTERM, SIGINT, SIGHUP): the
    app then quits as from its close button, keeping its settings. */
std::atomic<bool> quitRequested { false };

extern "C" void onQuitSignal (int)
{
    quitRequested.store (true);
}

extern "C" void quietAlsa (const char*, int, const char*, int, const char*, ...) {}
extern "C" void quietJack (const char*) {}

/** Keeps what ALSA and the JACK library print on their own (a JACK server
    that is not running, say, is reported in eight lines) off the terminal;
    the app says in its own words what is missing. */
void quietenSoundLibraries()
{
    snd_lib_error_set_handler (quietAlsa);
    // The JACK library is loaded when the app looks for a server; loading it
    // here first gives the same library, whose messages then go nowhere.
    if (void* jack = dlopen ("libjack.so.0", RTLD_LAZY))
        for (const char* setter : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* set = reinterpret_cast<void (*) (void (*) (const char*))> (dlsym (jack, setter)))
                set (quietJack);
}

/** Why no audio device is open, and what to do, from what the machine has. */
juce::String whyNoDevice (juce::AudioDeviceManager& devices)
{
    bool alsaFound = false, jackFound = false;
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        const bool any = ! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty();
        if (type->getTypeName() == "ALSA")
            alsaFound = any;
        else if (type->getTypeName() == "JACK")
            jackFound = any;
    }
    if (! alsaFound && ! jackFound)
        return "No audio device: no ALSA sound card and no JACK server were found. "
               "Connect an interface or start JACK, then pick it in Audio settings.";
    if (alsaFound)
        return "No audio device: an ALSA sound card is there, but none is chosen or it would not open. "
               "Pick one in Audio settings.";
    return "No audio device: a JACK server is running, but it is not chosen. Pick JACK in Audio settings.";
}

/** The audio settings: the device and its channels, and whether the input is
    muted; no MIDI, which the amplifier does not take. */
class AudioSettings : public juce::Component
{
public:
    AudioSettings (juce::StandalonePluginHolder& holder, int maxInputs, int maxOutputs)
        : selector (holder.deviceManager, 0, maxInputs, 0, maxOutputs, false, false, true, false),
          mute ("Mute audio input (if the amplifier's output feeds back into its input)")
    {
        mute.setClickingTogglesState (true);
        mute.getToggleStateValue().referTo (holder.getMuteInputValue());
        addAndMakeVisible (selector);
        addAndMakeVisible (mute);
        setSize (500, 0);
        fitToSelector();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        auto r = getLocalBounds();
        mute.setBounds (r.removeFromTop (selector.getItemHeight()).reduced (16, 0));
        const juce::ScopedValueSetter<bool> scope (resizing, true);
        selector.setBounds (r.withTrimmedTop (selector.getItemHeight() / 2));
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (! resizing && child == &selector)
            fitToSelector();
    }

private:
    void fitToSelector()
    {
        const int extra = selector.getItemHeight() + selector.getItemHeight() / 2;
        setSize (getWidth(), selector.getHeight() + extra);
    }

    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton mute;
    bool resizing = false;
};

void showAudioSettings (juce::StandalonePluginHolder& holder)
{
    auto* processor = holder.processor.get();
    int maxInputs = 0, maxOutputs = 0;
    if (auto* bus = processor != nullptr ? processor->getBus (true, 0) : nullptr)
        maxInputs = bus->getDefaultLayout().size();
    if (auto* bus = processor != nullptr ? processor->getBus (false, 0) : nullptr)
        maxOutputs = bus->getDefaultLayout().size();

    juce::DialogWindow::LaunchOptions o;
    o.content.setOwned (new AudioSettings (holder, maxInputs, maxOutputs));
    o.dialogTitle = "Audio Settings";
    o.dialogBackgroundColour = o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.launchAsync();
}

/** The bar above the editor: why nothing can be heard, and a way to fix it. */
class InputNotice : public juce::Component
{
public:
    static constexpr int height = 30;

    explicit InputNotice (std::function<void()> openSettings)
    {
        message.setColour (juce::Label::textColourId, juce::Colour (0xfff0e4c4));
        message.setFont (juce::Font (14.0f, juce::Font::bold));
        message.setMinimumHorizontalScale (0.7f);
        settings.onClick = std::move (openSettings);
        addAndMakeVisible (message);
        addAndMakeVisible (settings);
    }

    void setText (const juce::String& text) { message.setText (text, juce::dontSendNotification); }
    juce::String getText() const { return message.getText(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff8a2a22));
        g.setColour (juce::Colour (0xffd8392c));
        g.fillRect (getLocalBounds().removeFromBottom (1));
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced (6, 4);
        settings.setBounds (r.removeFromRight (150));
        message.setBounds (r);
    }

private:
    juce::Label message;
    juce::TextButton settings { "Audio Settings..." };
};

/** The editor, with the notice above it when there is something to say. */
class MainContent : public juce::Component, private juce::Timer
{
public:
    explicit MainContent (juce::StandalonePluginHolder& h)
        : holder (h), notice ([&h] { showAudioSettings (h); })
    {
        auto* processor = holder.processor.get();
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                             : new juce::GenericAudioProcessorEditor (*processor));
        addAndMakeVisible (editor.get());
        addChildComponent (notice);
        // The window takes the editor's size from the start, with or without
        // a notice to show.
        setSize (editor->getWidth(), editor->getHeight());
        update();
        startTimer (500);
    }

    ~MainContent() override
    {
        stopTimer();
        if (editor != nullptr)
            holder.processor->editorBeingDeleted (editor.get());
    }

    void resized() override
    {
        auto r = getLocalBounds();
        if (notice.isVisible())
            notice.setBounds (r.removeFromTop (InputNotice::height));
        if (editor != nullptr)
            editor->setTopLeftPosition (r.getTopLeft());
    }

private:
    juce::String whatIsMissing()
    {
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        if (device == nullptr)
        {
            // Looking for devices takes a moment (the sound cards are opened
            // and a JACK client is tried): the reason is renewed after 5 s,
            // then less and less often while it stays the same, up to once a
            // minute, so that an idle window without audio costs nothing.
            const auto now = juce::Time::getMillisecondCounter();
            if (noDeviceReason.isEmpty() || now - noDeviceReasonTime > noDeviceRecheckMs)
            {
                const auto reason = whyNoDevice (holder.deviceManager);
                noDeviceRecheckMs = reason == noDeviceReason ? juce::jmin (2 * noDeviceRecheckMs, 60000u) : 5000u;
                noDeviceReason = reason;
                noDeviceReasonTime = now;
            }
            return noDeviceReason;
        }
        noDeviceReason = {};
        if (device->getActiveInputChannels().isZero())
            return "No audio input: " + device->getName() + " has no input channel for the guitar. Choose an input.";
        if ((bool) holder.getMuteInputValue().getValue())
            return "The audio input is muted.";
        return {};
    }

    void update()
    {
        // What is missing when the window opens shows at once, and so does a
        // fix; a new problem while it runs shows once two checks in a row
        // (half a second apart) have seen it, so that a JACK input being
        // rewired does not make the bar flash.
        const auto now = whatIsMissing();
        if (started && now.isNotEmpty() && now != shownText)
        {
            if (now != pending)
            {
                pending = now;
                return;
            }
        }
        started = true;
        pending = {};
        show (now);
    }

    void show (const juce::String& text)
    {
        if (text == shownText)
            return;
        shownText = text;
        notice.setText (text);
        notice.setVisible (text.isNotEmpty());
        if (text.isNotEmpty())
            std::cerr << "Brindlecrest: " << text << std::endl;
        if (editor != nullptr)
            setSize (editor->getWidth(), editor->getHeight() + (text.isNotEmpty() ? InputNotice::height : 0));
        resized();
    }

    void timerCallback() override { update(); }

    juce::StandalonePluginHolder& holder;
    InputNotice notice;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::String shownText; ///< What the notice says; empty while it is hidden.
    juce::String pending;   ///< A new problem seen by the last check, not yet shown.
    bool started = false;
    juce::String noDeviceReason;       ///< Why no device is open, as last found out.
    juce::uint32 noDeviceReasonTime = 0;
    juce::uint32 noDeviceRecheckMs = 5000;
};

/** Puts our JACK device type (one port per channel in use) where the
    framework's was. */
void useOwnJackType (juce::AudioDeviceManager& devices)
{
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
        {
            devices.removeAudioDeviceType (type);
            break;
        }
    devices.addAudioDeviceType (standalone::makeJackDeviceType());
}

/** The main window: the content above, an Options menu in the title bar. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (juce::PropertySet* settings)
        : juce::DocumentWindow ("Brindlecrest", juce::Colour (0xff1d1a18),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
        // The holder opens the saved device as it is made, before its device
        // manager can take our JACK type in place of the framework's. So it
        // is made with a setup that opens nothing; the saved one (or, on a
        // first run, the default device) is opened once the types are ours,
        // and no JACK port or sound card is opened twice.
        auto savedAudio = settings->getXmlValue ("audioSetup");
        juce::XmlElement noDevice ("DEVICESETUP");
        noDevice.setAttribute ("deviceType", "ALSA");
        noDevice.setAttribute ("audioOutputDeviceName", "");
        noDevice.setAttribute ("audioInputDeviceName", "");
        settings->setValue ("audioSetup", &noDevice);
        holder = std::make_unique<juce::StandalonePluginHolder> (
            settings, false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)),
            false);
        useOwnJackType (holder->deviceManager);
        if (savedAudio != nullptr)
            settings->setValue ("audioSetup", savedAudio.get());
        else
            settings->removeValue ("audioSetup");
        holder->reloadAudioDeviceState (true, {}, nullptr);

        // A guitarist plugs in and plays: the input is live from the start.
        holder->getMuteInputValue().setValue (false);
        applyOversampling (settings->getIntValue (oversamplingKey, 1));

        setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
        juce::Component::addAndMakeVisible (options);
        options.setTriggeredOnMouseDown (true);
        options.onClick = [this] { showOptions(); };

        setContentOwned (new MainContent (*holder), true);
        setResizable (false, false);

        // The place of the last run, if the window fits there on a display
        // that is connected now; otherwise the middle of the main display.
        const juce::Rectangle<int> saved (settings->getIntValue ("windowX"), settings->getIntValue ("windowY"),
                                          getWidth(), getHeight());
        bool fits = settings->containsKey ("windowX") && settings->containsKey ("windowY");
        if (fits)
        {
            fits = false;
            for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
                fits = fits || display.userArea.contains (saved);
        }
        if (fits)
            setTopLeftPosition (saved.getX(), saved.getY());
        else
            centreWithSize (getWidth(), getHeight());
    }

    ~MainWindow() override
    {
        if (auto* settings = holder->settings.get())
        {
            settings->setValue ("windowX", getX());
            settings->setValue ("windowY", getY());
        }
        holder->stopPlaying();
        clearContentComponent();
        holder = nullptr;
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

    /** Writes the amplifier's settings and the audio device to the settings
        file now. */
    void saveState()
    {
        holder->savePluginState();
        holder->saveAudioDeviceState();
        // The window's own menu sets the same valve oversampling as Options.
        if (auto* settings = holder->settings.get())
            settings->setValue (oversamplingKey, currentOversampling());
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        options.setBounds (8, 6, 90, getTitleBarHeight() - 8);
    }

private:
    static constexpr const char* oversamplingKey = "valveOversampling";
    static constexpr int firstFactor = 200;

    BrindlecrestAudioProcessor* amplifier() const { return dynamic_cast<BrindlecrestAudioProcessor*> (holder->processor.get()); }

    int currentOversampling() const
    {
        auto* processor = amplifier();
        return processor != nullptr ? processor->getValveOversampling() : 1;
    }

    /** Runs the valve stages at FACTOR times the rate (1: as the plug-in
        does), re-preparing the amplifier with the audio stopped: the
        oversampler's buffers are made there, never on the audio thread.
        An unknown factor from an edited settings file counts as 1. */
    void applyOversampling (int factor)
    {
        auto* processor = amplifier();
        if (processor == nullptr)
            return;
        if (! BrindlecrestAudioProcessor::isValveOversamplingFactor (factor))
            factor = 1;
        if (factor == processor->getValveOversampling())
            return;
        holder->stopPlaying();
        processor->setValveOversampling (factor);
        holder->startPlaying();
    }

    /** The menu's choice: applied at once and kept in the settings file. */
    void chooseOversampling (int factor)
    {
        applyOversampling (factor);
        if (auto* settings = holder->settings.get())
            settings->setValue (oversamplingKey, currentOversampling());
    }

    void showOptions()
    {
        constexpr int firstSound = 100;
        juce::PopupMenu sounds;
        const auto& factory = presets::factoryPresets();
        for (size_t i = 0; i < factory.size(); ++i)
            sounds.addItem (firstSound + (int) i, factory[i].title, true, factory[i].title == lastSound);

        juce::PopupMenu menu;
        menu.addItem (1, "Audio Settings...");
        menu.addSeparator();
        menu.addSubMenu ("Factory sounds", sounds, ! factory.empty());
        menu.addSeparator();
        menu.addItem (2, "Save current state...");
        menu.addItem (3, "Load a saved state...");
        menu.addSeparator();
        menu.addItem (4, "Reset to default state");
        menu.addSeparator();
        juce::PopupMenu factors;
        for (int factor : { 1, 2, 4, 8, 16 })
            if (auto* processor = amplifier())
                factors.addItem (firstFactor + factor, processor->valveOversamplingChoiceText (factor), true,
                                 factor == currentOversampling());
        menu.addSubMenu ("Valve oversampling", factors);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (options), [this] (int result) {
            if (result == 1)
                showAudioSettings (*holder);
            else if (result == 2)
                holder->askUserToSaveState();
            else if (result == 3)
                holder->askUserToLoadState();
            else if (result == 4)
                resetToDefaults();
            else if (result > firstFactor && result <= firstFactor + 16)
                chooseOversampling (result - firstFactor);
            else if (result >= firstSound && result - firstSound < (int) presets::factoryPresets().size())
                loadSound (presets::factoryPresets()[(size_t) (result - firstSound)]);
        });
    }

    /** A factory sound, as the window's own controls would set it: every
        parameter to its default, then the sound's settings. */
    void loadSound (const presets::FactoryPreset& sound)
    {
        if (auto* processor = dynamic_cast<BrindlecrestAudioProcessor*> (holder->processor.get()))
            if (presets::applyFactoryPreset (*processor, sound).isEmpty())
                lastSound = sound.title;
    }

    void resetToDefaults()
    {
        holder->stopPlaying();
        clearContentComponent();
        holder->deletePlugin();
        if (auto* settings = holder->settings.get())
            settings->removeValue ("filterState");
        holder->createPlugin();
        if (auto* settings = holder->settings.get())
            if (auto* processor = amplifier())
                processor->setValveOversampling (settings->getIntValue (oversamplingKey, 1));
        setContentOwned (new MainContent (*holder), true);
        holder->startPlaying();
    }

    std::unique_ptr<juce::StandalonePluginHolder> holder;
    juce::TextButton options { "Options" };
    juce::String lastSound; ///< The title of the factory sound loaded last.
};

class StandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Brindlecrest";
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return "Brindlecrest"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        if (! commandLine.contains ("--verbose") && juce::SystemStats::getEnvironmentVariable ("BRINDLECREST_VERBOSE", {}).isEmpty())
            quietenSoundLibraries();

        limitWindowRefreshRate();
        window = std::make_unique<MainWindow> (properties.getUserSettings());
        window->setVisible (true);

        for (int s : { SIGTERM, SIGINT, SIGHUP })
            std::signal (s, onQuitSignal);
        startTimer (200);
    }

    void shutdown() override
    {
        stopTimer();
        if (window != nullptr)
            window->saveState();
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    /** The framework pumps a window's repaints at its display's refresh rate
        (100 Hz when the display reports none, as virtual and remote displays
        do), waking two threads each time even when nothing is to be painted.
        The amplifier's window changes at most as often as its controls are
        refreshed (30 times a second), so the app lets the framework see no
        display faster than that: an idle window then costs about half as
        much. A display the system reports again later (a new monitor, a new
        scale) is seen as it is until the app starts again. */
    static void limitWindowRefreshRate()
    {
        constexpr double windowRefreshHz = 30.0;
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        for (auto& display : displays.displays)
            if (! display.verticalFrequencyHz.has_value() || ! (*display.verticalFrequencyHz <= windowRefreshHz))
                display.verticalFrequencyHz = windowRefreshHz;
    }

    void timerCallback() override
    {
        if (quitRequested.exchange (false))
            systemRequestedQuit();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<MainWindow> window;
};
} // namespace

START_JUCE_APPLICATION (StandaloneApp)
