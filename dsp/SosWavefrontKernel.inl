// The wavefront's step loop, written once for any vector type. Included by
// one source per instruction set, inside an anonymous namespace there, so that
// no function compiled for one instruction set can stand in for another's.
//
// Every lane performs exactly the scalar section's operations, in the same
// order and in single precision:
//   y  = b0 in + z1, flushed to 0 when |y| < flushBelow
//   z1 = ((b1 in + z2) - a1 y + 1) - 1
//   z2 = ((b2 in - a2 y) + 1) - 1

template <class Vec, int S, int V, bool G, bool H = false, bool O = false>
void runWavefront (wavefront::detail::Lanes& L, const float* xa, const float* xb, float* outA, float* outB, int n) noexcept
{
    using T = typename Vec::T;
    constexpr int W = Vec::width;
    constexpr bool wholeVectors = S >= W; // a rank fills whole vectors
    constexpr int perRank = wholeVectors ? S / W : 1;

    const int D = L.depth;
    T z1[V], z2[V], y[V];
    for (int v = 0; v < V; ++v)
    {
        z1[v] = Vec::load (L.z1 + v * W);
        z2[v] = Vec::load (L.z2 + v * W);
        y[v] = Vec::zero();
    }
    const T one = Vec::set1 (1.0f);
    const auto absMask = Vec::absMaskBits();
    const auto flushBelow = Vec::bitsOf (L.flushBelow);

    [[maybe_unused]] constexpr int tapVector = V - 1;
    const int tapLane = ((D - 1) * S) % W;
    [[maybe_unused]] const auto tapA = Vec::lane (tapLane);
    [[maybe_unused]] const auto tapB = Vec::lane (tapLane + 1);
    const float zeros[2] = { 0.0f, 0.0f };

    // The optional one-pole high-pass in front (H): its recursion runs in
    // scalar code beside the vector one, exactly as RCfilt::Apply computes it.
    const float hpAlpha = L.highPassAlpha;
    float hpX = L.highPassX, hpY = L.highPassY;
    float filtered = 0.0f;

    // The optional output stage (O): the output gain, a further scale, then
    // the DC blocker, in scalar code beside the vector recursion, exactly as
    // scaling the block twice and DcBlocker::Apply compute them.
    const float outGain = L.outGain;
    const float outScale = L.outScale;
    const double dcR = L.dcR;
    double dcX = L.dcX, dcY = L.dcY;

    auto step = [&] (int t, auto masked) {
        constexpr bool M = decltype (masked)::value;
        const float* pa = t < n ? xa + t : zeros;
        const float* pb = (S == 2 && t < n) ? xb + t : zeros;
        if constexpr (H)
        {
            if (t < n)
            {
                const float in = *pa;
                filtered = ((hpY + in) - hpX) * hpAlpha;
                const float rounded = filtered + 1.0f;
                hpY = rounded - 1.0f;
                hpX = in;
                pa = &filtered;
            }
        }

        T in[V];
        if constexpr (wholeVectors)
        {
            const T x = Vec::set1 (*pa);
            for (int v = 0; v < V; ++v)
                in[v] = v < perRank ? x : y[v - perRank];
        }
        else
        {
            in[0] = Vec::template shiftInject<S> (y[0], Vec::template inject<S> (pa, pb));
            for (int v = 1; v < V; ++v)
                in[v] = Vec::template shift<S> (y[v], y[v - 1]);
        }

        int vLo = 0, vHi = V - 1;
        T tNow {}, tOld {};
        if constexpr (M)
        {
            // Only ranks t - n < k <= t have a sample to work on.
            const int rLo = t - n + 1 > 0 ? t - n + 1 : 0;
            const int rHi = t < D - 1 ? t : D - 1;
            vLo = (rLo * S) / W;
            vHi = (rHi * S + S - 1) / W;
            tNow = Vec::set1 ((float) t);
            tOld = Vec::set1 ((float) (t - n));
        }

        for (int v = 0; v < V; ++v)
        {
            if (M && (v < vLo || v > vHi))
                continue;
            T x = in[v];
            if constexpr (G)
                x = Vec::mul (x, Vec::load (L.g + v * W));
            const T raw = Vec::add (Vec::mul (Vec::load (L.b0 + v * W), x), z1[v]);
            // |y| < flushBelow compared as integers: for floats without a
            // sign the order of the bit patterns is the order of the values
            // (NaN above everything), and it is one cycle instead of four.
            const T flush = Vec::bitsBelow (raw, absMask, flushBelow);
            const T yn = Vec::andNot (flush, raw);
            T p1, p2;
            if constexpr (V <= 2)
            {
                // With few vectors the step's latency is what counts: the
                // products are taken from the unflushed y and cleared after,
                // so the flush test runs beside the multiplication. A cleared
                // product is +0 where a1 * 0 may be -0; t1 and t2 then differ
                // at most in the sign of a zero, which (v + 1) - 1 removes, so
                // the stored states are the same.
                p1 = Vec::andNot (flush, Vec::mul (Vec::load (L.a1 + v * W), raw));
                p2 = Vec::andNot (flush, Vec::mul (Vec::load (L.a2 + v * W), raw));
            }
            else
            {
                p1 = Vec::mul (Vec::load (L.a1 + v * W), yn);
                p2 = Vec::mul (Vec::load (L.a2 + v * W), yn);
            }
            const T t1 = Vec::sub (Vec::add (Vec::mul (Vec::load (L.b1 + v * W), x), z2[v]), p1);
            const T t2 = Vec::sub (Vec::mul (Vec::load (L.b2 + v * W), x), p2);
            const T n1 = Vec::sub (Vec::add (t1, one), one);
            const T n2 = Vec::sub (Vec::add (t2, one), one);
            // Only the first and the last vector with work can hold idle
            // lanes; the ones between run as in the steady state.
            if (M && (v == vLo || v == vHi))
            {
                const T rank = Vec::load (L.rank + v * W);
                const T active = Vec::bitAnd (Vec::lessEqual (rank, tNow), Vec::lessThan (tOld, rank));
                z1[v] = Vec::select (active, n1, z1[v]);
                z2[v] = Vec::select (active, n2, z2[v]);
            }
            else
            {
                z1[v] = n1;
                z2[v] = n2;
            }
            y[v] = yn;
        }

        if (t >= D - 1)
        {
            const int o = t - (D - 1);
            if constexpr (wholeVectors)
            {
                // A bank's lanes leave through their cascades' output gains
                // (1 where a gain is 1, which changes no value).
                for (int u = 0; u < perRank; ++u)
                    Vec::storeu (outA + o * S + u * W, Vec::mul (y[V - perRank + u], Vec::load (L.g + u * W)));
            }
            else if constexpr (O)
            {
                float v;
                Vec::storeLane (&v, y[tapVector], tapA);
                if (outGain != 1.0f)
                    v *= outGain;
                v *= outScale;
                const double dcIn = v;
                const double out = dcIn - dcX + dcR * dcY;
                dcX = dcIn;
                dcY = out;
                outA[o] = static_cast<float> (out);
            }
            else
            {
                Vec::storeLane (outA + o, y[tapVector], tapA);
                if constexpr (S == 2)
                    Vec::storeLane (outB + o, y[tapVector], tapB);
            }
        }
    };

    using Masked = wavefront::detail::BoolTag<true>;
    using Plain = wavefront::detail::BoolTag<false>;
    const int total = n + D - 1;
    int t = 0;
    for (; t < D - 1; ++t)
        step (t, Masked {});
    for (; t < n; ++t)
        step (t, Plain {});
    for (; t < total; ++t)
        step (t, Masked {});

    for (int v = 0; v < V; ++v)
    {
        Vec::store (L.z1 + v * W, z1[v]);
        Vec::store (L.z2 + v * W, z2[v]);
    }
    L.highPassX = hpX;
    L.highPassY = hpY;
    L.dcX = dcX;
    L.dcY = dcY;
}

template <class Vec, int S, bool G, bool H = false, bool O = false, int... I>
wavefront::detail::Kernel pickKernel (int vectors, wavefront::detail::IntList<I...>) noexcept
{
    constexpr int counts[] = { I... };
    static constexpr wavefront::detail::Kernel table[] = { &runWavefront<Vec, S, I, G, H, O>... };
    for (int i = 0; i < (int) sizeof... (I); ++i)
        if (counts[i] == vectors)
            return table[i];
    return nullptr;
}

template <class Vec>
wavefront::detail::Kernel kernelFor (int stride, int vectors, bool gains, bool highPass, bool outputDc) noexcept
{
    using namespace wavefront::detail;
    constexpr int W = Vec::width;
    if (outputDc)
    {
        // Stride 1 only, without a high-pass in front.
        if (stride != 1 || highPass)
            return nullptr;
        if constexpr (W == 8)
            return gains ? pickKernel<Vec, 1, true, false, true> (vectors, IntList<1, 2, 3, 4> {})
                         : pickKernel<Vec, 1, false, false, true> (vectors, IntList<1, 2, 3, 4> {});
        else
            return gains ? pickKernel<Vec, 1, true, false, true> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {})
                         : pickKernel<Vec, 1, false, false, true> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {});
    }
    if (stride == 1 && ! (gains && highPass))
    {
        if constexpr (W == 8)
        {
            if (highPass)
                return pickKernel<Vec, 1, false, true> (vectors, IntList<1, 2, 3, 4> {});
            return gains ? pickKernel<Vec, 1, true> (vectors, IntList<1, 2, 3, 4> {})
                         : pickKernel<Vec, 1, false> (vectors, IntList<1, 2, 3, 4> {});
        }
        else
        {
            if (highPass)
                return pickKernel<Vec, 1, false, true> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {});
            return gains ? pickKernel<Vec, 1, true> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {})
                         : pickKernel<Vec, 1, false> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {});
        }
    }
    if (stride == 2 && ! gains && ! highPass)
    {
        if constexpr (W == 8)
            return pickKernel<Vec, 2, false> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8> {});
        else
            return pickKernel<Vec, 2, false> (vectors, IntList<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16> {});
    }
    if (stride == 8 && ! gains)
    {
        if constexpr (W == 8)
            return highPass ? pickKernel<Vec, 8, false, true> (vectors, IntList<1, 2, 3, 4> {})
                            : pickKernel<Vec, 8, false> (vectors, IntList<1, 2, 3, 4> {});
        else
            return highPass ? pickKernel<Vec, 8, false, true> (vectors, IntList<2, 4, 6, 8> {})
                            : pickKernel<Vec, 8, false> (vectors, IntList<2, 4, 6, 8> {});
    }
    return nullptr;
}
