// Regular files only, opened without ever blocking.

#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli
{
namespace
{
/** A stream over an open descriptor of a regular file. */
class DescriptorInputStream : public juce::InputStream
{
public:
    // The stream owns the descriptor and closes it in its destructor, so each descriptor handed in
    // must belong to this one stream and be closed nowhere else.
    explicit DescriptorInputStream (int descriptor) : fd (descriptor) {}
    ~DescriptorInputStream() override { ::close (fd); }

    // The size is asked of the open descriptor on every call rather than stored, so it follows the
    // file as it stands now; -1 when fstat fails.
    juce::int64 getTotalLength() override
    {
        struct stat st {};
        return ::fstat (fd, &st) == 0 ? (juce::int64) st.st_size : -1;
    }

    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    // A negative position is clamped to zero. A position past the end is accepted, and reads from
    // there return 0 bytes.
    bool setPosition (juce::int64 newPosition) override
    {
        position = std::max<juce::int64> (0, newPosition);
        return true;
    }

    // pread reads at the stream's own position and leaves the descriptor's offset alone. It loops
    // until maxBytes are read or pread reports the end or an error. EINTR is retried because the
    // handlers are installed without SA_RESTART. It returns the bytes actually read, which can be
    // fewer than asked.
    int read (void* dest, int maxBytes) override
    {
        int done = 0;
        while (done < maxBytes)
        {
            const auto n = ::pread (fd, static_cast<char*> (dest) + done, (size_t) (maxBytes - done), (off_t) position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (int) n;
            position += n;
        }
        return done;
    }

private:
    int fd;
    juce::int64 position = 0;
};
} // namespace

OpenedInput openRegularFile (const juce::File& file, const juce::String& shownAs)
{
    OpenedInput result;
    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO, O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of
    // child processes.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        result.error = errno == ENOENT ? "'" + shownAs + "' does not exist"
                                       : "cannot open '" + shownAs + "': " + juce::String (std::strerror (errno));
        return result;
    }
    struct stat st {};
    // The type is checked through the descriptor already opened, not through the path, so the file
    // checked is the file read.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        result.error = S_ISDIR (st.st_mode) ? "'" + shownAs + "' is a folder, not a file"
                                            : "'" + shownAs + "' is not a regular file (a FIFO, device or socket); the tool reads only files";
        return result;
    }
    // Reads of a regular file never wait on O_NONBLOCK anyway; cleared for clarity.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // On success `error` stays empty and the stream takes over fd.
    result.stream = std::make_unique<DescriptorInputStream> (fd);
    return result;
}
} // namespace cli
