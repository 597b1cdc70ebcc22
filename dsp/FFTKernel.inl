// The transform's stages, written once and compiled once per instruction
// set. Included by one source per instruction set inside an anonymous
// namespace there, so that no function compiled for one instruction set can
// stand in for another's.
//
// The including source defines FftVec, a vector of interleaved complex points
// (see FFTBaseline.cpp). Spans of at least four points go through it; each
// lane performs exactly the scalar operations of its float, so the vector
// code gives the same bits as the scalar code (a - b is computed as
// a + (-b) in places, which IEEE arithmetic defines as the same result).

inline void conjugateAll (int n, float* a) noexcept;

/** The bits of every byte in reverse order. */
struct ByteReversal
{
    unsigned char table[256] {};

    constexpr ByteReversal() noexcept
    {
        for (int i = 0; i < 256; ++i)
        {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if ((i & (1 << b)) != 0)
                    r |= 0x80 >> b;
            table[i] = static_cast<unsigned char> (r);
        }
    }
};

constexpr ByteReversal byteReversal {};

/** Swaps points so that point j lands at position rev(j), where rev reverses
    log2(N) bits; optionally conjugates every point first. rev is looked up a
    byte at a time, and every pair is rewritten without a branch (a pair with
    j >= rev(j) is written back as it is), so nothing waits on a mispredicted
    comparison. A permutation: the values are moved, never changed. */
template <bool conjugate>
void bitReverse (int n, float* a) noexcept
{
    const int points = n >> 1;
    if (conjugate)
        conjugateAll (n, a);
    if (points <= 2)
        return;

    int bits = 0;
    while ((1 << bits) < points)
        ++bits;
    const unsigned shift = 32u - static_cast<unsigned> (bits);
    const unsigned char* rev8 = byteReversal.table;

    for (unsigned j = 0; j < static_cast<unsigned> (points); ++j)
    {
        const unsigned full = (static_cast<unsigned> (rev8[j & 0xffu]) << 24) | (static_cast<unsigned> (rev8[(j >> 8) & 0xffu]) << 16)
                            | (static_cast<unsigned> (rev8[(j >> 16) & 0xffu]) << 8) | rev8[j >> 24];
        const unsigned r = full >> shift;
        unsigned long long x, y;
        __builtin_memcpy (&x, a + 2 * j, 8);
        __builtin_memcpy (&y, a + 2 * r, 8);
        const bool swap = j < r;
        const unsigned long long toJ = swap ? y : x;
        const unsigned long long toR = swap ? x : y;
        __builtin_memcpy (a + 2 * j, &toJ, 8);
        __builtin_memcpy (a + 2 * r, &toR, 8);
    }
}

/** One radix-4 butterfly on the points at j, j + l, j + 2l, j + 3l (float
    offsets), with the block twiddle W and its square and cube. */
inline void butterfly4 (float* a, int j, int l,
                        float w1r, float w1i, float w2r, float w2i, float w3r, float w3i) noexcept
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const float x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
    const float x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
    const float x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
    const float x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];

    a[j] = x0r + x2r;
    a[j + 1] = x0i + x2i;

    float tr = x0r - x2r, ti = x0i - x2i;
    a[j2] = w2r * tr - w2i * ti;
    a[j2 + 1] = w2r * ti + w2i * tr;

    tr = x1r - x3i; // x1 + i x3
    ti = x1i + x3r;
    a[j1] = w1r * tr - w1i * ti;
    a[j1 + 1] = w1r * ti + w1i * tr;

    tr = x1r + x3i; // x1 - i x3
    ti = x1i - x3r;
    a[j3] = w3r * tr - w3i * ti;
    a[j3 + 1] = w3r * ti + w3i * tr;
}

/** The butterflies of a block whose twiddle is 1. */
inline void butterfly4Plain (float* a, int j, int l) noexcept
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const float x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
    const float x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
    const float x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
    const float x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
    a[j] = x0r + x2r;
    a[j + 1] = x0i + x2i;
    a[j2] = x0r - x2r;
    a[j2 + 1] = x0i - x2i;
    a[j1] = x1r - x3i;
    a[j1 + 1] = x1i + x3r;
    a[j3] = x1r + x3i;
    a[j3 + 1] = x1i - x3r;
}

using V = FftVec;

/** t times the twiddle (wr, wi) broadcast: (wr tr - wi ti, wr ti + wi tr). */
inline V::T twiddle (V::T t, V::T wr, V::T wi) noexcept
{
    return V::subAdd (V::mul (wr, t), V::mul (wi, V::swapPairs (t)));
}

/** butterfly4Plain on V::width / 2 neighbouring points. */
inline void butterfly4PlainVec (float* a, int j, int l) noexcept
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const V::T a0 = V::load (a + j), a1 = V::load (a + j1), a2 = V::load (a + j2), a3 = V::load (a + j3);
    const V::T x0 = V::add (a0, a1), x1 = V::sub (a0, a1);
    const V::T x2 = V::add (a2, a3), x3 = V::sub (a2, a3);
    const V::T s3 = V::swapPairs (x3);
    V::store (a + j, V::add (x0, x2));
    V::store (a + j2, V::sub (x0, x2));
    V::store (a + j1, V::subAdd (x1, s3));              // x1r - x3i, x1i + x3r
    V::store (a + j3, V::add (x1, V::negateOdd (s3)));  // x1r + x3i, x1i - x3r
}

/** butterfly4 on V::width / 2 neighbouring points. */
inline void butterfly4Vec (float* a, int j, int l, V::T w1r, V::T w1i, V::T w2r, V::T w2i, V::T w3r, V::T w3i) noexcept
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const V::T a0 = V::load (a + j), a1 = V::load (a + j1), a2 = V::load (a + j2), a3 = V::load (a + j3);
    const V::T x0 = V::add (a0, a1), x1 = V::sub (a0, a1);
    const V::T x2 = V::add (a2, a3), x3 = V::sub (a2, a3);
    const V::T s3 = V::swapPairs (x3);
    V::store (a + j, V::add (x0, x2));
    V::store (a + j2, twiddle (V::sub (x0, x2), w2r, w2i));
    V::store (a + j1, twiddle (V::subAdd (x1, s3), w1r, w1i));
    V::store (a + j3, twiddle (V::add (x1, V::negateOdd (s3)), w3r, w3i));
}

/** Negates the imaginary parts of the n floats at a. */
inline void conjugateAll (int n, float* a) noexcept
{
    int k = 0;
    for (; k + V::width <= n; k += V::width)
        V::store (a + k, V::negateOdd (V::load (a + k)));
    for (k += 1; k < n; k += 2)
        a[k] = -a[k];
}

/** Radix-4 blocks of span l floats with their twiddles from the table; block
    c uses w[2c], w[2c + 1]. */
inline void radix4Stage (int n, int l, float* a, const float* w) noexcept
{
    const int blockFloats = 4 * l;
    const bool vector = l % V::width == 0;
    if (vector)
        for (int j = 0; j < l; j += V::width)
            butterfly4PlainVec (a, j, l);
    else
        for (int j = 0; j < l; j += 2)
            butterfly4Plain (a, j, l);

    for (int c = 1, base = blockFloats; base < n; ++c, base += blockFloats)
    {
        const float w1r = w[2 * c], w1i = w[2 * c + 1];
        const float w2r = w1r * w1r - w1i * w1i;
        const float w2i = 2.0f * w1r * w1i;
        const float w3r = w2r * w1r - w2i * w1i;
        const float w3i = w2r * w1i + w2i * w1r;
        if (vector)
        {
            const V::T v1r = V::set1 (w1r), v1i = V::set1 (w1i), v2r = V::set1 (w2r), v2i = V::set1 (w2i);
            const V::T v3r = V::set1 (w3r), v3i = V::set1 (w3i);
            for (int j = base; j < base + l; j += V::width)
                butterfly4Vec (a, j, l, v1r, v1i, v2r, v2i, v3r, v3i);
        }
        else
        {
            for (int j = base; j < base + l; j += 2)
                butterfly4 (a, j, l, w1r, w1i, w2r, w2i, w3r, w3i);
        }
    }
}

/** The stage sequence shared by both directions; the last stage (one block,
    twiddle 1) optionally writes conjugated results. */
template <bool conjugateLast>
void runStages (int n, float* a, const float* w) noexcept
{
    int l = 2;
    if (n > 8)
    {
        radix4Stage (n, 2, a, w);
        l = 8;
        while ((l << 2) < n)
        {
            radix4Stage (n, l, a, w);
            l <<= 2;
        }
    }

    const bool vector = l % V::width == 0;
    if ((l << 2) == n)
    {
        if (vector)
            for (int j = 0; j < l; j += V::width)
                butterfly4PlainVec (a, j, l);
        else
            for (int j = 0; j < l; j += 2)
                butterfly4Plain (a, j, l);
    }
    else if (vector)
    {
        for (int j = 0; j < l; j += V::width)
        {
            const V::T x = V::load (a + j), y = V::load (a + j + l);
            V::store (a + j, V::add (x, y));
            V::store (a + j + l, V::sub (x, y));
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const float xr = a[j] - a[j1], xi = a[j + 1] - a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] += a[j1 + 1];
            a[j1] = xr;
            a[j1 + 1] = xi;
        }
    }

    if (conjugateLast)
        conjugateAll (n, a);
}

/** y += x h, bin by bin. Every bin is its own sum and the compiler's vectors
    do each bin's scalar operations, so every instruction set gives the same
    bits. */
inline void spectrumMultiplyAccumulate (float* __restrict yr, float* __restrict yi, const float* __restrict xr,
                                        const float* __restrict xi, const float* __restrict hr,
                                        const float* __restrict hi, int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        yr[k] = yr[k] + (xr[k] * hr[k] - xi[k] * hi[k]);
        yi[k] = yi[k] + (xr[k] * hi[k] + xi[k] * hr[k]);
    }
}

/** The entry points the dispatcher calls. */
struct Transform
{
    static void bitReversal (int n, float* a) noexcept { bitReverse<false> (n, a); }
    static void stage (int n, int l, float* a, const float* w) noexcept { radix4Stage (n, l, a, w); }
    static void forwardStages (int n, float* a, const float* w) noexcept { runStages<false> (n, a, w); }
    static void inverse (int n, float* a, const float* w) noexcept
    {
        bitReverse<true> (n, a);
        runStages<true> (n, a, w);
    }
};
