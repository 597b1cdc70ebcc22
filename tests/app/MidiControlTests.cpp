// Sounds and controls by MIDI: what a Program Change and a Control Change
// ask for, learning and forgetting a controller, the mapping kept as a line
// of the settings file (read back warily), and the queue from the MIDI
// threads.

#include "MidiControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
app::MidiAction send (app::MidiLearn& learn, std::initializer_list<int> bytes)
{
    juce::uint8 data[3] {};
    int n = 0;
    for (int b : bytes)
        data[n++] = (juce::uint8) b;
    return learn.handle (data, n);
}
} // namespace

TEST (MidiControl, ProgramChangeSelectsSoundsAndLearntControllersMoveTheirControl)
{
    app::MidiLearn learn;
    // Program Change 5 on any channel: the sixth sound.
    for (int status : { 0xc0, 0xcf })
    {
        const auto a = send (learn, { status, 5 });
        EXPECT_EQ (a.kind, app::MidiAction::Kind::selectSound);
        EXPECT_EQ (a.index, 5);
    }
    // An unlearnt controller, a note, and a short message do nothing.
    EXPECT_EQ (send (learn, { 0xb0, 7, 64 }).kind, app::MidiAction::Kind::none);
    EXPECT_EQ (send (learn, { 0x90, 60, 100 }).kind, app::MidiAction::Kind::none);
    EXPECT_EQ (send (learn, { 0xb0, 7 }).kind, app::MidiAction::Kind::none);

    learn.startLearning ("VOLUME");
    const auto learnt = send (learn, { 0xb3, 11, 0 });
    EXPECT_EQ (learnt.kind, app::MidiAction::Kind::learnt);
    EXPECT_EQ (learnt.index, 11);
    EXPECT_TRUE (learn.learningParameter().isEmpty());

    // An expression pedal from heel to toe.
    for (auto [value, expected] : { std::pair { 0, 0.0f }, { 127, 1.0f }, { 64, 64.0f / 127.0f } })
    {
        const auto a = send (learn, { 0xb0, 11, value });
        EXPECT_EQ (a.kind, app::MidiAction::Kind::setParameter);
        EXPECT_EQ (a.parameterID, "VOLUME");
        EXPECT_FLOAT_EQ (a.value, expected);
    }
    // Channel mode messages (all notes off) are never learnt.
    learn.startLearning ("GAIN");
    EXPECT_EQ (send (learn, { 0xb0, 123, 0 }).kind, app::MidiAction::Kind::none);
    EXPECT_EQ (learn.learningParameter(), "GAIN");
}

TEST (MidiControl, AControlAnswersToOneControllerAndAControllerMovesOneControl)
{
    app::MidiLearn learn;
    learn.startLearning ("VOLUME");
    send (learn, { 0xb0, 7, 0 });
    learn.startLearning ("VOLUME");
    send (learn, { 0xb0, 11, 0 });
    EXPECT_EQ (learn.controllerFor ("VOLUME"), 11);
    EXPECT_EQ (send (learn, { 0xb0, 7, 5 }).kind, app::MidiAction::Kind::none);

    learn.startLearning ("RVB_MIX");
    send (learn, { 0xb0, 11, 0 });
    EXPECT_EQ (learn.controllerFor ("RVB_MIX"), 11);
    EXPECT_EQ (learn.controllerFor ("VOLUME"), -1);

    learn.forget ("RVB_MIX");
    EXPECT_EQ (learn.controllerFor ("RVB_MIX"), -1);
    EXPECT_EQ (send (learn, { 0xb0, 11, 5 }).kind, app::MidiAction::Kind::none);
}

TEST (MidiControl, TheMappingIsKeptAsALineAndAnEditedLineIsReadWarily)
{
    const juce::StringArray known { "VOLUME", "RVB_MIX", "GAIN" };
    app::MidiLearn learn;
    for (auto [id, cc] : { std::pair { "VOLUME", 7 }, { "RVB_MIX", 11 } })
    {
        learn.startLearning (id);
        send (learn, { 0xb0, cc, 0 });
    }
    app::MidiLearn again;
    again.fromString (learn.toString(), known);
    EXPECT_EQ (again.toString(), learn.toString());
    EXPECT_EQ (again.controllerFor ("RVB_MIX"), 11);

    // Unknown IDs, numbers out of range or not numbers at all, mode
    // controllers and junk are left out; the last of two entries for one
    // control wins.
    again.fromString ("7=NOPE 300=GAIN -1=GAIN x=GAIN 121=GAIN ==  12=VOLUME 13=VOLUME 0001=GAIN", known);
    EXPECT_EQ (again.toString(), "13=VOLUME");
}

TEST (MidiControl, TheQueueKeepsOrderDropsWhatItCannotHoldAndCrossesThreads)
{
    app::MidiQueue queue;
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0xf7 }, running[] = { 0x40, 0x10 };
    queue.push (sysex, 3);
    queue.push (running, 2);
    EXPECT_FALSE (queue.pop().has_value());

    // One thread pushes numbered Control Changes while this one reads: what
    // arrives is in order, nothing arrives twice, and a full queue drops
    // rather than waits.
    constexpr int count = 16000;
    std::atomic<bool> done { false };
    std::thread producer ([&] {
        for (int i = 0; i < count; ++i)
        {
            const juce::uint8 m[] = { 0xb0, (juce::uint8) (i & 0x7f), (juce::uint8) (i >> 7) };
            queue.push (m, 3);
        }
        done = true;
    });
    int last = -1, received = 0;
    for (;;)
    {
        const bool finished = done.load();
        while (auto m = queue.pop())
        {
            const int i = m->bytes[1] | (m->bytes[2] << 7);
            ASSERT_GT (i, last);
            last = i;
            ++received;
        }
        if (finished)
            break;
    }
    producer.join();
    EXPECT_GT (received, 1000);
    EXPECT_LE (received, count);

    // Unread, it holds what it can and drops the rest.
    const juce::uint8 cc[] = { 0xb0, 1, 2 };
    for (int i = 0; i < 5000; ++i)
        queue.push (cc, 3);
    int held = 0;
    while (queue.pop())
        ++held;
    EXPECT_EQ (held, 1024);
}
