// The Standalone application: the plug-in in a window of its own, playing
// through ALSA or JACK, ready for a guitar. Its input is live when it opens
// (the framework's own app starts muted), a bar across the top says so when
// there is no input to play, and the audio device, the window's place and
// the amplifier's settings are kept in ~/.config/Brindlecrest.settings
// between runs.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>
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

/** The bar above the editor: why nothing can be heard, and a way to fix it. */
class InputNotice : public juce::Component
{
public:
    static constexpr int height = 30;

    explicit InputNotice (std::function<void()> openSettings)
    {
        message.setColour (juce::Label::textColourId, juce::Colour (0xfff0e4c4));
        message.setFont (juce::Font (15.0f, juce::Font::bold));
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
    juce::TextButton settings { "Audio settings..." };
};

/** The editor, with the notice above it when there is something to say. */
class MainContent : public juce::Component, private juce::Timer
{
public:
    explicit MainContent (juce::StandalonePluginHolder& h)
        : holder (h), notice ([&h] { h.showAudioSettingsDialog(); })
    {
        auto* processor = holder.processor.get();
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                             : new juce::GenericAudioProcessorEditor (*processor));
        addAndMakeVisible (editor.get());
        addChildComponent (notice);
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
    juce::String whatIsMissing() const
    {
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        if (device == nullptr)
            return "No audio device is open: choose one to play through.";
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
};

/** The main window: the content above, an Options menu in the title bar. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (juce::PropertySet* settings)
        : juce::DocumentWindow ("Brindlecrest", juce::Colour (0xff1d1a18),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
        holder = std::make_unique<juce::StandalonePluginHolder> (
            settings, false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)),
            false);

        // A guitarist plugs in and plays: the input is live from the start.
        holder->getMuteInputValue().setValue (false);

        setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
        juce::Component::addAndMakeVisible (options);
        options.setTriggeredOnMouseDown (true);
        options.onClick = [this] { showOptions(); };

        setContentOwned (new MainContent (*holder), true);
        setResizable (false, false);

        const int x = settings->getIntValue ("windowX", -1), y = settings->getIntValue ("windowY", -1);
        if (x >= 0 && y >= 0)
            setTopLeftPosition (x, y);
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
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        options.setBounds (8, 6, 90, getTitleBarHeight() - 8);
    }

private:
    void showOptions()
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Audio/MIDI Settings...");
        menu.addSeparator();
        menu.addItem (2, "Save current state...");
        menu.addItem (3, "Load a saved state...");
        menu.addSeparator();
        menu.addItem (4, "Reset to default state");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (options), [this] (int result) {
            if (result == 1)
                holder->showAudioSettingsDialog();
            else if (result == 2)
                holder->askUserToSaveState();
            else if (result == 3)
                holder->askUserToLoadState();
            else if (result == 4)
                resetToDefaults();
        });
    }

    void resetToDefaults()
    {
        holder->stopPlaying();
        clearContentComponent();
        holder->deletePlugin();
        if (auto* settings = holder->settings.get())
            settings->removeValue ("filterState");
        holder->createPlugin();
        setContentOwned (new MainContent (*holder), true);
        holder->startPlaying();
    }

    std::unique_ptr<juce::StandalonePluginHolder> holder;
    juce::TextButton options { "Options" };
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

    void initialise (const juce::String&) override
    {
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
