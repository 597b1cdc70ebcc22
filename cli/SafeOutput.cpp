// Output files that are complete or absent: written aside, checked at every
// step, synced and renamed into place.

#include "SafeOutput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace cli
{
namespace
{
// Bytes are gathered up to 64 KiB before one pwrite.
constexpr size_t bufferSize = 1 << 16;
const char* const partialMarker = ".partial-";

// Gives plain wording for the errors a write most often meets; any other number falls back to
// strerror.
juce::String describeError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EFBIG: return "the file is larger than the file system or this process may write";
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "the file system is read-only";
        case EIO: return "an input/output error on the device";
        case ENAMETOOLONG: return "the name is too long";
        default: return juce::String (std::strerror (errorNumber));
    }
}

/** The process ID in a temporary's name, or 0 when the name is not one of ours. */
pid_t ownerOfTemporary (const juce::String& name)
{
    // The name must look like ".NAME.partial-PID-XXXXXXXX". The marker must come after at least
    // one name character, the PID must be 1 to 9 digits so it fits an int, and the tail must be
    // exactly 8 lower-case hex digits. ".take.wav.partial-4242-00ab12cd" gives 4242; anything else
    // gives 0, which the cleaner skips.
    if (! name.startsWithChar ('.'))
        return 0;
    // lastIndexOf is used, so a file name that itself contains the marker still parses from the
    // final occurrence.
    const int marker = name.lastIndexOf (partialMarker);
    if (marker <= 1)
        return 0;
    const auto tail = name.substring (marker + (int) std::strlen (partialMarker));
    const auto pidText = tail.upToFirstOccurrenceOf ("-", false, false);
    const auto randomText = tail.fromFirstOccurrenceOf ("-", false, false);
    if (pidText.isEmpty() || pidText.length() > 9 || ! pidText.containsOnly ("0123456789") || randomText.length() != 8
        || ! randomText.containsOnly ("0123456789abcdef"))
        return 0;
    return (pid_t) pidText.getIntValue();
}
} // namespace

//==============================================================================
juce::String resolveOutputTarget (const juce::File& path, const juce::String& shownAs, juce::File& target)
{
    target = path;
    struct stat st {};
    // lstat, not stat, so a symbolic link is seen as a link rather than followed.
    if (::lstat (path.getFullPathName().toRawUTF8(), &st) != 0)
    {
        if (errno != ENOENT)
            return "cannot examine '" + shownAs + "': " + describeError (errno);
        // A missing path is accepted when its folder exists, and target stays the path itself.
        if (! path.getParentDirectory().isDirectory())
            return "the folder of '" + shownAs + "' does not exist";
        return {};
    }

    if (S_ISLNK (st.st_mode))
    {
        // realpath follows the whole chain of links. It fails for a link whose end does not exist,
        // and such a link is refused.
        char* real = ::realpath (path.getFullPathName().toRawUTF8(), nullptr);
        if (real == nullptr)
            return "'" + shownAs + "' is a symbolic link to a missing file; give the target's path";
        target = juce::File (juce::String::fromUTF8 (real));
        std::free (real);
        // stat on the resolved file, so the checks below apply to what the link points to.
        if (::stat (target.getFullPathName().toRawUTF8(), &st) != 0)
            return "cannot examine '" + shownAs + "': " + describeError (errno);
    }

    if (S_ISDIR (st.st_mode))
        return "'" + shownAs + "' is a folder";
    if (! S_ISREG (st.st_mode))
        return "'" + shownAs + "' is not a regular file (a device, FIFO or socket); the tool writes only regular files";
    return {};
}

//==============================================================================
class SafeOutput::Stream : public juce::OutputStream
{
public:
    // liveStreams counts the open streams, so commit() can assert that none is still alive.
    explicit Stream (SafeOutput& o) : owner (o) { ++owner.liveStreams; }
    ~Stream() override { --owner.liveStreams; }

    void flush() override { owner.flushBuffer(); }
    bool setPosition (juce::int64 position) override { return owner.seek (position); }
    // Bytes still in the buffer count as written, so the position matches everything the caller
    // has sent.
    juce::int64 getPosition() override { return owner.filePosition + (juce::int64) owner.buffered; }
    bool write (const void* data, size_t size) override { return owner.write (data, size); }

private:
    SafeOutput& owner;
};

SafeOutput::SafeOutput (const juce::File& path, const juce::String& shownAs) : shown (shownAs)
{
    // On a refused target nothing is opened. fd stays -1, so write() and commit() return false and
    // error() holds the reason.
    if (const auto problem = resolveOutputTarget (path, shownAs, finalFile); problem.isNotEmpty())
    {
        failure = problem;
        return;
    }
    const auto folder = finalFile.getParentDirectory();
    removeLeftoverTemporaries (folder);

    // The name is cut so that the temporary's stays within the 255 bytes a
    // file name may have.
    auto name = finalFile.getFileName();
    // dropLastCharacters removes whole characters, so the cut never splits a UTF-8 sequence. With
    // the marker, a PID and 8 hex digits added, the name stays under 255 bytes.
    while (name.getNumBytesAsUTF8() > 200)
        name = name.dropLastCharacters (1);
    std::random_device entropy; // batch jobs open temporaries from several threads at once
    // O_EXCL makes the open fail on an existing name, so two writers never share a temporary. On
    // EEXIST a new random suffix is tried, up to 16 times; any other error stops at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        const auto random = juce::String::toHexString ((juce::uint32) entropy()).paddedLeft ('0', 8);
        temporary = folder.getChildFile ("." + name + partialMarker + juce::String ((int) ::getpid()) + "-" + random);
        // The file is created with mode 0666, so the umask decides the permissions of a new file.
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        failure = "cannot write into the folder of '" + shownAs + "': " + describeError (errno);
        temporary = juce::File();
        return;
    }
    // The buffer exists only once the temporary is open, and every method that uses it first
    // checks fd or the failure.
    buffer.malloc (bufferSize);
}

SafeOutput::~SafeOutput()
{
    if (! committed)
        discard();
}

void SafeOutput::fail (const juce::String& what, int errorNumber)
{
    // Only the first failure is kept, so error() names the step that went wrong first.
    if (failure.isEmpty())
        failure = what + " '" + shown + "' failed: " + describeError (errorNumber);
}

void SafeOutput::discard()
{
    if (fd >= 0)
        ::close (fd);
    // discard() can run twice, from commit()'s abandon and from the destructor. Clearing fd and
    // temporary makes the second call do nothing.
    fd = -1;
    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    temporary = juce::File();
}

std::unique_ptr<juce::OutputStream> SafeOutput::createStream()
{
    return std::make_unique<Stream> (*this);
}

bool SafeOutput::flushBuffer()
{
    if (failure.isNotEmpty() || fd < 0)
        return false;
    size_t done = 0;
    while (done < buffered)
    {
        // pwrite writes at an explicit offset, so seek() only has to change filePosition. EINTR is
        // retried, and a write of zero bytes is reported as a full disk.
        const auto n = ::pwrite (fd, buffer.get() + done, buffered - done, (off_t) (filePosition + (juce::int64) done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            fail ("writing", n < 0 ? errno : ENOSPC);
            return false;
        }
        done += (size_t) n;
    }
    filePosition += (juce::int64) buffered;
    buffered = 0;
    return true;
}

bool SafeOutput::seek (juce::int64 position)
{
    // Buffered bytes are written out at the old position before the position moves, since that is
    // where they belong.
    if (position < 0 || ! flushBuffer())
        return false;
    filePosition = position;
    return true;
}

bool SafeOutput::write (const void* data, size_t size)
{
    if (failure.isNotEmpty() || fd < 0)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // For example, 100000 bytes into an empty buffer copy 65536, flush them, then leave 34464
        // buffered.
        if (buffered == bufferSize && ! flushBuffer())
            return false;
        const auto n = std::min (size, bufferSize - buffered);
        std::memcpy (buffer.get() + buffered, bytes, n);
        buffered += n;
        bytes += n;
        size -= n;
    }
    return true;
}

bool SafeOutput::commit()
{
    jassert (liveStreams == 0);
    auto abandon = [this] {
        discard();
        return false;
    };
    if (failure.isNotEmpty() || fd < 0 || ! flushBuffer())
        return abandon();

    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat old {};
    // The existing file's mode bits are copied onto the temporary before it replaces that file.
    // When no file exists, the mode from open() stays.
    if (::stat (finalFile.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG (old.st_mode))
        ::fchmod (fd, old.st_mode & 07777);

    // fsync comes before close and rename, so the target's name never points at data that has not
    // reached the disk.
    if (::fsync (fd) != 0)
    {
        fail ("writing", errno);
        return abandon();
    }
    // fd is cleared before close, so even when close fails, discard() does not close the same
    // descriptor again.
    const int closing = fd;
    fd = -1;
    if (::close (closing) != 0)
    {
        fail ("closing", errno);
        return abandon();
    }

    // The target is checked once more: something may have been put there
    // while the data were written.
    juce::File target;
    if (const auto problem = resolveOutputTarget (finalFile, shown, target); problem.isNotEmpty())
    {
        failure = problem;
        return abandon();
    }
    // The temporary sits in the target's folder, so the rename replaces the target in one step
    // with no copy.
    if (::rename (temporary.getFullPathName().toRawUTF8(), finalFile.getFullPathName().toRawUTF8()) != 0)
    {
        fail ("moving the finished file to", errno);
        return abandon();
    }
    // committed is set before the folder sync, whose result is ignored: the file is in place
    // whatever that sync does.
    committed = true;

    // The rename itself reaches the disk with the folder's entry.
    const int folder = ::open (finalFile.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
    return true;
}

//==============================================================================
juce::String writeFileSafely (const juce::File& path, const juce::String& shownAs, const void* data, size_t size)
{
    SafeOutput out (path, shownAs);
    if (out.error().isEmpty())
        out.write (data, size) && out.commit();
    return out.error();
}

void removeLeftoverTemporaries (const juce::File& folder)
{
    // These are static, so they are shared by every SafeOutput in the process. The set records
    // each folder already cleaned, and the mutex serialises threads cleaning at once.
    static std::mutex lock;
    static std::set<juce::String> cleaned;
    const std::lock_guard<std::mutex> guard (lock);
    if (! cleaned.insert (folder.getFullPathName()).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*" + juce::String (partialMarker) + "*",
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto owner = ownerOfTemporary (file.getFileName());
        if (owner <= 0)
            continue;
        // A run still going (this one included) keeps its temporary.
        if (::kill (owner, 0) == 0 || errno != ESRCH)
            continue;
        // lstat again, so only a regular file, not a link, that belongs to the current user is
        // removed.
        struct stat st {};
        if (::lstat (file.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode) || st.st_uid != ::getuid())
            continue;
        if (::unlink (file.getFullPathName().toRawUTF8()) == 0)
            std::cerr << "brindlecrest: removed '" << file.getFileName() << "', left by an interrupted run" << std::endl;
    }
}
} // namespace cli
