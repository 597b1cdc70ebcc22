// The Standalone application: the plug-in in a window of its own, playing
// through ALSA or JACK, ready for a guitar. Its input is live when it opens
// (the framework's own app starts muted), a bar across the top says so when
// there is no input to play and what to do about it, and a strip above the
// panel holds a tuner, a noise gate and a recorder of takes (see AppStrip.h
// and SignalPath.h). The factory sounds and the user's own are in its
// Options menu, and a MIDI foot controller selects them with Program Changes
// and moves any control that has learnt a Control Change. The audio device,
// the window's place, the amplifier's settings and the app's own (gate,
// tuner, takes folder, MIDI mapping) are kept in
// ~/.config/Brindlecrest.settings between runs, with the valve stages'
// oversampling chosen in the same menu. What the sound libraries print on
// their own is kept quiet unless the app is started with --verbose (or
// BRINDLECREST_VERBOSE=1).

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "AppStrip.h"
#include "DesktopScale.h"
#include "FactoryPresets.h"
#include "MidiControl.h"
#include "SignalPath.h"
#include "StandaloneDisplay.h"
#include "StandaloneJack.h"
#include "UserSounds.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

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

/** The audio settings: the device and its channels, whether the input is
    muted, and the MIDI inputs that select sounds and move learnt controls
    (the amplifier itself takes no MIDI). */
class AudioSettings : public juce::Component
{
public:
    AudioSettings (juce::StandalonePluginHolder& holder, int maxInputs, int maxOutputs)
        : selector (holder.deviceManager, 0, maxInputs, 0, maxOutputs, true, false, true, false),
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

/** A component that says when a child's bounds change: the editor's and the
    strip's boxes, whose children are drawn at the window's zoom. */
struct ZoomBox final : juce::Component
{
    std::function<void()> onChildBoundsChanged;
    void childBoundsChanged (juce::Component*) override
    {
        if (onChildBoundsChanged)
            onChildBoundsChanged();
    }
};

/** The editor with the app's strip above it, and the notice above both when
    there is something to say. The editor draws at the zoom the user chose
    (a transform of its own); the strip follows it, so that the two keep
    their widths. A right click on one of the editor's controls is handed to
    the app (for MIDI learning). */
class MainContent : public juce::Component, private juce::Timer
{
public:
    using ControlMenu = std::function<void (juce::AudioProcessorParameter&, juce::Point<int>)>;

    MainContent (juce::StandalonePluginHolder& h, app::AppStrip& appStrip, ControlMenu menu)
        : holder (h), strip (appStrip), controlMenu (std::move (menu)), notice ([&h] { showAudioSettings (h); })
    {
        auto* processor = holder.processor.get();
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                             : new juce::GenericAudioProcessorEditor (*processor));
        // Each sits at the top left of its box, where a transform leaves it.
        editorBox.addAndMakeVisible (editor.get());
        editor->setTopLeftPosition (0, 0);
        stripBox.addAndMakeVisible (strip);
        strip.setTopLeftPosition (0, 0);
        addAndMakeVisible (editorBox);
        addAndMakeVisible (stripBox);
        addChildComponent (notice);
        editor->addMouseListener (this, true);
        editorBox.onChildBoundsChanged = [this] { fitToEditor(); };
        // The window takes the editor's size from the start, with or without
        // a notice to show.
        fitToEditor();
        update();
        startTimer (500);
    }

    ~MainContent() override
    {
        stopTimer();
        if (editor != nullptr)
        {
            editor->removeMouseListener (this);
            holder.processor->editorBeingDeleted (editor.get());
        }
    }

    void resized() override
    {
        auto r = getLocalBounds();
        if (notice.isVisible())
            notice.setBounds (r.removeFromTop (InputNotice::height));
        stripBox.setBounds (r.removeFromTop (stripBox.getHeight()));
        editorBox.setBounds (r.removeFromTop (editorBox.getHeight()));
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* amp = dynamic_cast<BrindlecrestAudioProcessorEditor*> (editor.get());
        if (amp == nullptr || ! e.mods.isPopupMenu() || controlMenu == nullptr)
            return;
        // The control under the click: the component clicked or one that
        // holds it, up to the editor.
        const auto& controls = amp->getParameterControls();
        const auto& parameters = holder.processor->getParameters();
        for (auto* c = e.eventComponent; c != nullptr && c != amp; c = c->getParentComponent())
            if (const int index = controls.indexOf (c); index >= 0 && index < parameters.size())
            {
                controlMenu (*parameters[index], e.getScreenPosition());
                return;
            }
    }

private:
    /** The boxes and the window take the editor's size at its zoom; the
        strip is drawn at the same zoom. */
    void fitToEditor()
    {
        if (editor == nullptr)
            return;
        const auto zoomed = editor->getBoundsInParent();
        const auto zoom = editor->getTransform();
        strip.setTransform (zoom);
        strip.setSize (editor->getWidth(), app::AppStrip::height);
        const auto stripZoomed = strip.getBoundsInParent();
        editorBox.setSize (zoomed.getRight(), zoomed.getBottom());
        stripBox.setSize (editorBox.getWidth(), stripZoomed.getBottom());
        setSize (editorBox.getWidth(),
                 editorBox.getHeight() + stripBox.getHeight() + (shownText.isNotEmpty() ? InputNotice::height : 0));
        resized();
    }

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
        if (standalone::jackServerGone (device))
            return "The JACK server has gone: Brindlecrest joins it again when it is back.";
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
        fitToEditor();
        resized();
    }

    void timerCallback() override { update(); }

    juce::StandalonePluginHolder& holder;
    app::AppStrip& strip;
    ControlMenu controlMenu;
    ZoomBox editorBox, stripBox;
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

/** Hands the messages of the MIDI inputs chosen in the audio settings (the
    MIDI driver's thread) to a queue the window reads. */
struct MidiInputToQueue final : juce::MidiInputCallback
{
    explicit MidiInputToQueue (app::MidiQueue& q) : queue (q) {}
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        queue.push (m.getRawData(), m.getRawDataSize());
    }
    app::MidiQueue& queue;
};

/** The same for the JACK device's MIDI input (JACK's real-time thread). */
struct JackMidiToQueue final : standalone::MidiSink
{
    explicit JackMidiToQueue (app::MidiQueue& q) : queue (q) {}
    void handleJackMidi (const juce::uint8* data, int size) noexcept override { queue.push (data, size); }
    app::MidiQueue& queue;
};

/** The main window: the content above, an Options menu in the title bar. */
class MainWindow : public juce::DocumentWindow, private juce::Timer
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

        // The app's own stages play the amplifier (see SignalPath.h), with
        // the settings of the last run; MIDI goes to the window, never to
        // the amplifier.
        path.setAmplifier (holder->processor.get());
        restoreAppSettings (*settings);
        holder->deviceManager.removeMidiInputDeviceCallback ({}, &holder->player);
        holder->deviceManager.addMidiInputDeviceCallback ({}, &midiInput);
        standalone::setJackMidiSink (&jackMidiInput);
        play();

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

        strip.onRecordClicked = [this] { toggleTake(); };
        strip.onGateChanged = [this] { saveAppSettings(); };
        setContentOwned (makeContent(), true);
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
        startTimer (idleMidiPollMs);
    }

    ~MainWindow() override
    {
        stopTimer();
        standalone::setJackMidiSink (nullptr);
        holder->deviceManager.removeMidiInputDeviceCallback ({}, &midiInput);
        if (auto* settings = holder->settings.get())
        {
            settings->setValue ("windowX", getX());
            settings->setValue ("windowY", getY());
        }
        path.recorder.stop();
        holder->stopPlaying();
        clearContentComponent();
        holder = nullptr;
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

    /** Writes the amplifier's settings, the audio device and the app's own
        settings to the settings file now. */
    void saveState()
    {
        holder->savePluginState();
        holder->saveAudioDeviceState();
        saveAppSettings();
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        options.setBounds (8, 6, 90, getTitleBarHeight() - 8);
    }

    /** Ctrl+T shows or hides the tuner; Ctrl+R starts or stops a take. */
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 0))
        {
            strip.showTuner (! strip.isTunerShown());
            return true;
        }
        if (key == juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0))
        {
            toggleTake();
            return true;
        }
        return juce::DocumentWindow::keyPressed (key);
    }

private:
    static constexpr const char* oversamplingKey = "valveOversampling";
    static constexpr int firstFactor = 200, firstSound = 100, firstUserSound = 1000, firstReference = 500;

    BrindlecrestAudioProcessor* amplifier() const { return dynamic_cast<BrindlecrestAudioProcessor*> (holder->processor.get()); }

    MainContent* makeContent()
    {
        return new MainContent (*holder, strip, [this] (juce::AudioProcessorParameter& p, juce::Point<int> where) {
            showControlMenu (p, where);
        });
    }

    /** The player plays the app's signal path, which plays the amplifier. */
    void play()
    {
        holder->startPlaying();
        holder->player.setProcessor (&path);
    }

    // -- The app's own settings ----------------------------------------------

    juce::File takesFolder() const
    {
        if (auto* settings = holder->settings.get())
            if (const auto chosen = settings->getValue ("takesFolder"); juce::File::isAbsolutePath (chosen))
                return juce::File (chosen);
        return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Brindlecrest");
    }

    juce::StringArray parameterIDs() const
    {
        juce::StringArray ids;
        for (auto* p : holder->processor->getParameters())
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                ids.add (withID->paramID);
        return ids;
    }

    void restoreAppSettings (juce::PropertySet& settings)
    {
        path.gate.setEnabled (settings.getBoolValue ("gateOn", false));
        path.gate.setThresholdDb ((float) settings.getDoubleValue ("gateThreshold", app::NoiseGate::defaultThresholdDb));
        path.gate.setReleaseMs ((float) settings.getDoubleValue ("gateRelease", app::NoiseGate::defaultReleaseMs));
        strip.refreshGateControls();
        strip.getTuner().setReference (settings.getDoubleValue ("tunerReference", 440.0));
        path.muteWhileTuning.store (settings.getBoolValue ("tunerMutes", false));
        learn.fromString (settings.getValue ("midiLearn"), parameterIDs());
    }

    void saveAppSettings()
    {
        auto* settings = holder->settings.get();
        if (settings == nullptr)
            return;
        settings->setValue ("gateOn", path.gate.isEnabled());
        settings->setValue ("gateThreshold", path.gate.getThresholdDb());
        settings->setValue ("gateRelease", path.gate.getReleaseMs());
        settings->setValue ("tunerReference", strip.getTuner().getReference());
        settings->setValue ("tunerMutes", path.muteWhileTuning.load());
        settings->setValue ("midiLearn", learn.toString());
        // The window's own menu sets the same valve oversampling as Options.
        settings->setValue (oversamplingKey, currentOversampling());
    }

    // -- Tuner and takes -----------------------------------------------------

    void toggleTake()
    {
        if (path.recorder.isRecording())
            stopTake();
        else
            startTake();
    }

    void startTake()
    {
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        auto* amp = amplifier();
        if (device == nullptr || ! device->isPlaying() || amp == nullptr)
        {
            strip.flash ("No take: no audio device is playing.");
            return;
        }
        app::TakeRecorder::Setup setup;
        setup.folder = takesFolder();
        setup.name = app::newTakeName (setup.folder);
        setup.sampleRate = device->getCurrentSampleRate();
        setup.blockLength = device->getCurrentBufferSizeSamples();
        setup.numOutputs = path.getTotalNumOutputChannels();
        setup.latency = path.getLatencySamples();
        amp->getStateInformation (setup.state);
        setup.notes.add ("device " + device->getTypeName() + " " + device->getName());
        setup.notes.add ("valve-oversampling " + juce::String (amp->getValveOversampling()));
        setup.notes.add (juce::String ("noise-gate ") + (path.gate.isEnabled() ? "on" : "off"));
        if (const auto error = path.startTake (setup); error.isNotEmpty())
        {
            strip.flash ("No take: " + error);
            std::cerr << "Brindlecrest: no take: " << error << std::endl;
            return;
        }
        takeName = setup.name;
        strip.setTakeName (takeName);
        std::cerr << "Brindlecrest: recording " << setup.folder.getChildFile (takeName).getFullPathName() << std::endl;
    }

    void stopTake()
    {
        if (! path.recorder.isRecording())
            return;
        path.recorder.stop();
        strip.setTakeName ({});
        const auto error = path.recorder.error();
        const auto where = takesFolder().getChildFile (takeName).getFullPathName();
        strip.flash (error.isNotEmpty() ? "The take stopped: " + error : "Take kept: " + where + "-di.wav and -amp.wav");
        // A take that ended on its own (a full disk, a folder gone) is worth
        // more than a line that fades.
        if (error.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The take stopped", error);
        std::cerr << "Brindlecrest: take " << (error.isNotEmpty() ? "stopped: " + error : "kept: " + where) << std::endl;
    }

    void chooseTakesFolder()
    {
        folderChooser = std::make_unique<juce::FileChooser> ("The folder for takes", takesFolder());
        folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [this] (const juce::FileChooser& chooser) {
                                        const auto folder = chooser.getResult();
                                        if (folder != juce::File() && holder->settings != nullptr)
                                            holder->settings->setValue ("takesFolder", folder.getFullPathName());
                                    });
    }

    // -- MIDI ----------------------------------------------------------------

    /** MIDI is acted on 40 times a second while a controller is in use (soon
        enough for a footswitch, smooth enough for an expression pedal), and
        10 times a second after two quiet seconds, so that an idle window
        costs little. */
    static constexpr int busyMidiPollMs = 25, idleMidiPollMs = 100, quietAfterMs = 2000;

    void timerCallback() override
    {
        bool heard = false;
        for (auto* queue : { &alsaMidi, &jackMidi })
            while (auto message = queue->pop())
            {
                heard = true;
                act (learn.handle (message->bytes, message->size));
            }
        const auto now = juce::Time::getMillisecondCounter();
        if (heard)
            lastMidiTime = now;
        const int wanted = now - lastMidiTime < (juce::uint32) quietAfterMs ? busyMidiPollMs : idleMidiPollMs;
        if (getTimerInterval() != wanted)
            startTimer (wanted);
        // A take the recorder had to stop (a full disk) ends here.
        if (path.recorder.isRecording() && path.recorder.error().isNotEmpty())
            stopTake();
    }

    void act (const app::MidiAction& action)
    {
        using Kind = app::MidiAction::Kind;
        if (action.kind == Kind::selectSound)
            selectSound (action.index);
        else if (action.kind == Kind::setParameter)
        {
            if (auto* p = parameterFor (action.parameterID))
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (action.value);
                p->endChangeGesture();
            }
        }
        else if (action.kind == Kind::learnt)
        {
            saveAppSettings();
            if (auto* p = parameterFor (action.parameterID))
            {
                strip.flash ("CC " + juce::String (action.index) + " moves " + p->getName (64) + ".");
                std::cerr << "Brindlecrest: CC " << action.index << " moves " << action.parameterID << std::endl;
            }
        }
    }

    juce::AudioProcessorParameter* parameterFor (const juce::String& id) const
    {
        for (auto* p : holder->processor->getParameters())
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withID != nullptr && withID->paramID == id)
                return p;
        return nullptr;
    }

    void showControlMenu (juce::AudioProcessorParameter& parameter, juce::Point<int> where)
    {
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter);
        if (withID == nullptr)
            return;
        const auto id = withID->paramID;
        const int controller = learn.controllerFor (id);
        juce::PopupMenu menu;
        menu.addSectionHeader (parameter.getName (64) + (controller >= 0 ? " (CC " + juce::String (controller) + ")" : ""));
        menu.addItem (1, "Learn MIDI CC", true, learn.learningParameter() == id);
        menu.addItem (2, "Forget", controller >= 0 || learn.learningParameter() == id);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (where)),
                            [this, id, name = parameter.getName (64)] (int result) {
                                if (result == 1)
                                {
                                    learn.startLearning (id);
                                    strip.flash ("Move a MIDI control for " + name + "...");
                                }
                                else if (result == 2)
                                {
                                    learn.forget (id);
                                    saveAppSettings();
                                    strip.flash (name + " answers to no MIDI control.");
                                }
                            });
    }

    // -- Sounds --------------------------------------------------------------

    /** The n-th sound of the menu's list: the factory sounds, then the
        user's. */
    void selectSound (int index)
    {
        const auto& factory = presets::factoryPresets();
        const auto mine = presets::userSounds();
        if (index >= 0 && index < (int) factory.size())
            loadSound (factory[(size_t) index]);
        else if (const int i = index - (int) factory.size(); i >= 0 && i < mine.size())
            loadUserSound (mine[i]);
        else
        {
            strip.flash ("Program Change " + juce::String (index) + ": there are "
                         + juce::String ((int) factory.size() + mine.size()) + " sounds, from 0.");
            return;
        }
        std::cerr << "Brindlecrest: Program Change " << index << ": " << lastSound << std::endl;
    }

    /** A factory sound, as the window's own controls would set it: every
        parameter to its default, then the sound's settings. */
    void loadSound (const presets::FactoryPreset& sound)
    {
        if (auto* processor = amplifier())
            if (presets::applyFactoryPreset (*processor, sound).isEmpty())
            {
                lastSound = sound.title;
                strip.flash (sound.title);
            }
    }

    void loadUserSound (const juce::File& file)
    {
        auto* processor = amplifier();
        if (processor == nullptr)
            return;
        if (const auto error = presets::applyUserSound (*processor, file); error.isNotEmpty())
        {
            strip.flash (error);
            return;
        }
        lastSound = presets::userSoundName (file);
        strip.flash (lastSound);
    }

    void askForSoundName()
    {
        auto* window = new juce::AlertWindow ("Save sound as", "The sound's name, for the menu and the tool's --preset:",
                                              juce::MessageBoxIconType::NoIcon, this);
        window->addTextEditor ("name", lastSound);
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        window->enterModalState (true, juce::ModalCallbackFunction::create ([this, window] (int result) {
                                     const auto name = window->getTextEditorContents ("name");
                                     if (result == 1)
                                         saveSound (name);
                                 }),
                                 true);
    }

    void saveSound (const juce::String& name)
    {
        auto* processor = amplifier();
        if (processor == nullptr)
            return;
        juce::File written;
        if (const auto error = presets::saveUserSound (*processor, name, &written); error.isNotEmpty())
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The sound was not saved", error);
            return;
        }
        lastSound = presets::userSoundName (written);
        strip.flash ("Saved " + written.getFullPathName());
    }

    // -- Valve oversampling --------------------------------------------------

    int currentOversampling() const
    {
        auto* processor = amplifier();
        return processor != nullptr ? processor->getValveOversampling() : 1;
    }

    /** Runs the valve stages at FACTOR times the rate (1: as the plug-in
        does), re-preparing the amplifier with the audio stopped: the
        oversampler's buffers are made there, never on the audio thread.
        An unknown factor from an edited settings file counts as 1. A take
        that is running ends first: the sound changes under it. */
    void applyOversampling (int factor)
    {
        auto* processor = amplifier();
        if (processor == nullptr)
            return;
        if (! BrindlecrestAudioProcessor::isValveOversamplingFactor (factor))
            factor = 1;
        if (factor == processor->getValveOversampling())
            return;
        stopTake();
        holder->stopPlaying();
        processor->setValveOversampling (factor);
        play();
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
        juce::PopupMenu sounds;
        const auto& factory = presets::factoryPresets();
        for (size_t i = 0; i < factory.size(); ++i)
            sounds.addItem (firstSound + (int) i, factory[i].title, true, factory[i].title == lastSound);
        const auto mine = presets::userSounds();
        if (! mine.isEmpty())
            sounds.addSeparator();
        for (int i = 0; i < mine.size(); ++i)
            sounds.addItem (firstUserSound + i, presets::userSoundName (mine[i]), true,
                            presets::userSoundName (mine[i]) == lastSound);

        juce::PopupMenu references;
        for (int hz = (int) app::Tuner::minReference; hz <= (int) app::Tuner::maxReference; ++hz)
            references.addItem (firstReference + hz, "A4 = " + juce::String (hz) + " Hz", true,
                                juce::roundToInt (strip.getTuner().getReference()) == hz);

        sounds.addSeparator();
        sounds.addItem (5, "Save sound as...");

        juce::PopupMenu factors;
        for (int factor : { 1, 2, 4, 8, 16 })
            if (auto* processor = amplifier())
                factors.addItem (firstFactor + factor, processor->valveOversamplingChoiceText (factor), true,
                                 factor == currentOversampling());

        const auto withKey = [] (juce::PopupMenu::Item item, const char* key) {
            item.shortcutKeyDescription = key;
            return item;
        };
        juce::PopupMenu menu;
        menu.addItem (1, "Audio Settings...");
        menu.addSeparator();
        menu.addSubMenu ("Sounds", sounds);
        menu.addSeparator();
        menu.addItem (2, "Save current state...");
        menu.addItem (3, "Load a saved state...");
        menu.addSeparator();
        menu.addItem (4, "Reset to default state");
        menu.addSeparator();
        menu.addSubMenu ("Valve oversampling", factors);
        menu.addSeparator();
        menu.addItem (withKey (juce::PopupMenu::Item ("Tuner").setID (10).setTicked (strip.isTunerShown()), "Ctrl+T"));
        menu.addItem (11, "Mute the output while tuning", true, path.muteWhileTuning.load());
        menu.addSubMenu ("Tuner reference", references);
        menu.addSeparator();
        menu.addItem (12, "Noise gate", true, path.gate.isEnabled());
        menu.addSeparator();
        menu.addItem (withKey (juce::PopupMenu::Item (path.recorder.isRecording() ? "Stop the take" : "Record a take")
                                   .setID (13), "Ctrl+R"));
        menu.addItem (14, "Takes folder: " + takesFolder().getFullPathName() + "...");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (options), [this] (int result) {
            const int factorySounds = (int) presets::factoryPresets().size();
            if (result == 1)
                showAudioSettings (*holder);
            else if (result == 2)
                holder->askUserToSaveState();
            else if (result == 3)
                holder->askUserToLoadState();
            else if (result == 4)
                resetToDefaults();
            else if (result == 5)
                askForSoundName();
            else if (result == 10)
                strip.showTuner (! strip.isTunerShown());
            else if (result == 11)
            {
                path.muteWhileTuning.store (! path.muteWhileTuning.load());
                saveAppSettings();
            }
            else if (result == 12)
            {
                path.gate.setEnabled (! path.gate.isEnabled());
                strip.refreshGateControls();
                saveAppSettings();
            }
            else if (result == 13)
                toggleTake();
            else if (result == 14)
                chooseTakesFolder();
            else if (result > firstFactor && result <= firstFactor + 16)
                chooseOversampling (result - firstFactor);
            else if (result >= firstSound && result - firstSound < factorySounds)
                loadSound (presets::factoryPresets()[(size_t) (result - firstSound)]);
            else if (result >= firstReference + (int) app::Tuner::minReference
                     && result <= firstReference + (int) app::Tuner::maxReference)
            {
                strip.getTuner().setReference (result - firstReference);
                saveAppSettings();
            }
            else if (result >= firstUserSound)
                if (const auto list = presets::userSounds(); result - firstUserSound < list.size())
                    loadUserSound (list[result - firstUserSound]);
        });
    }

    void resetToDefaults()
    {
        stopTake();
        holder->stopPlaying();
        clearContentComponent();
        holder->deletePlugin();
        if (auto* settings = holder->settings.get())
            settings->removeValue ("filterState");
        holder->createPlugin();
        path.setAmplifier (holder->processor.get());
        if (auto* settings = holder->settings.get())
            if (auto* processor = amplifier())
                processor->setValveOversampling (settings->getIntValue (oversamplingKey, 1));
        setContentOwned (makeContent(), true);
        play();
    }

    app::SignalPath path;
    app::AppStrip strip { path };
    app::MidiLearn learn;
    app::MidiQueue alsaMidi, jackMidi;
    MidiInputToQueue midiInput { alsaMidi };
    JackMidiToQueue jackMidiInput { jackMidi };
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    juce::TextButton options { "Options" };
    juce::String lastSound; ///< The title of the sound loaded last.
    juce::String takeName;  ///< The take running, or the last one.
    juce::uint32 lastMidiTime = 0; ///< When a MIDI message last arrived.
    std::unique_ptr<juce::FileChooser> folderChooser;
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

        followDesktopScale();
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
    /** Draws the window at the desktop's scale: GDK_SCALE, else the X
        settings' window scaling factor, else the framework's scale for the
        main display (which it finds only under a window manager). The
        framework's own display scale already counts, so only what it lacks
        is added as the global scale. */
    static void followDesktopScale()
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto* main = desktop.getDisplays().getPrimaryDisplay();
        const double framework = main != nullptr && main->scale > 0.0 ? main->scale : 1.0;
        const double wanted = app::desktopScale (
            app::scaleFromGdkVariable (juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {})),
            standalone::xsettingsWindowScale(), framework);
        if (std::abs (wanted - framework) > 0.01)
            desktop.setGlobalScaleFactor ((float) (wanted / framework));
    }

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
