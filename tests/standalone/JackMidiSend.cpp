// bc_jack_midi_send PORT MESSAGE...: sends MIDI messages to a JACK MIDI input
// port, one per JACK block, then exits: what a foot controller on JACK
// does, for the Standalone app's tests. A MESSAGE is its bytes in hex,
// separated by commas ("c0,03" is Program Change 3 on channel 1).
// Exits 0 once every message has been sent, 1 with a line on error.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::vector<unsigned char>> messages;
std::atomic<size_t> sent { 0 };
jack_port_t* out = nullptr;

int process (jack_nframes_t frames, void*)
{
    void* buffer = jack_port_get_buffer (out, frames);
    jack_midi_clear_buffer (buffer);
    const size_t next = sent.load();
    if (next < messages.size())
    {
        const auto& m = messages[next];
        if (jack_midi_event_write (buffer, 0, m.data(), m.size()) == 0)
            sent.store (next + 1);
    }
    return 0;
}

bool parse (const std::string& text, std::vector<unsigned char>& bytes)
{
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = text.find (',', start);
        const std::string part = text.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long value = std::strtol (part.c_str(), &end, 16);
        if (part.empty() || *end != '\0' || value < 0 || value > 255)
            return false;
        bytes.push_back ((unsigned char) value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return ! bytes.empty() && bytes.size() <= 3;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s PORT MESSAGE...\n", argv[0]);
        return 1;
    }
    for (int i = 2; i < argc; ++i)
    {
        std::vector<unsigned char> bytes;
        if (! parse (argv[i], bytes))
        {
            std::fprintf (stderr, "not a MIDI message: %s\n", argv[i]);
            return 1;
        }
        messages.push_back (bytes);
    }
    jack_client_t* client = jack_client_open ("bc_midi_send", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 1;
    }
    out = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, nullptr);
    if (out == nullptr || jack_activate (client) != 0 || jack_connect (client, jack_port_name (out), argv[1]) != 0)
    {
        std::fprintf (stderr, "cannot connect to %s\n", argv[1]);
        jack_client_close (client);
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (sent.load() < messages.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // One more block, so that the last message is delivered before the port goes.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    jack_client_close (client);
    if (sent.load() < messages.size())
    {
        std::fprintf (stderr, "only %zu of %zu messages were sent\n", sent.load(), messages.size());
        return 1;
    }
    return 0;
}
