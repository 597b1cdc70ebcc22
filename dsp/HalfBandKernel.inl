// The half-band sum of HalfBandOversampler, written once for any vector
// type. V supplies: width (lanes), zero(), fill(float), load(const float*),
// store(float*, v), add(v, v) and mul(v, v). Every output is computed with
// the same additions and multiplications in the same order whatever V is
// (and in the scalar tail), so every instantiation gives the same bits.
// Included by HalfBandOversampler.cpp (SSE2) and HalfBandAvx2.cpp (AVX2).

template <class V>
void halfBandSumKernel (float* out, const float* a, const float* b, float centre, const float* taps, int P,
                        int n) noexcept
{
    constexpr int w = V::width;
    const int back = 2 * P - 1;
    int k = 0;
    // Four vectors of outputs at once: four independent chains of additions.
    for (; k + 4 * w <= n; k += 4 * w)
    {
        auto s0 = V::zero(), s1 = V::zero(), s2 = V::zero(), s3 = V::zero();
        for (int i = 0; i < P; ++i)
        {
            const auto g = V::fill (taps[i]);
            const float* near = a + k - i;
            const float* far = a + k - back + i;
            s0 = V::add (s0, V::mul (g, V::add (V::load (near), V::load (far))));
            s1 = V::add (s1, V::mul (g, V::add (V::load (near + w), V::load (far + w))));
            s2 = V::add (s2, V::mul (g, V::add (V::load (near + 2 * w), V::load (far + 2 * w))));
            s3 = V::add (s3, V::mul (g, V::add (V::load (near + 3 * w), V::load (far + 3 * w))));
        }
        if (b != nullptr)
        {
            const auto c = V::fill (centre);
            s0 = V::add (s0, V::mul (c, V::load (b + k)));
            s1 = V::add (s1, V::mul (c, V::load (b + k + w)));
            s2 = V::add (s2, V::mul (c, V::load (b + k + 2 * w)));
            s3 = V::add (s3, V::mul (c, V::load (b + k + 3 * w)));
        }
        V::store (out + k, s0);
        V::store (out + k + w, s1);
        V::store (out + k + 2 * w, s2);
        V::store (out + k + 3 * w, s3);
    }
    for (; k + w <= n; k += w)
    {
        auto s = V::zero();
        for (int i = 0; i < P; ++i)
            s = V::add (s, V::mul (V::fill (taps[i]), V::add (V::load (a + k - i), V::load (a + k - back + i))));
        if (b != nullptr)
            s = V::add (s, V::mul (V::fill (centre), V::load (b + k)));
        V::store (out + k, s);
    }
    for (; k < n; ++k)
    {
        float s = 0.0f;
        for (int i = 0; i < P; ++i)
            s = s + taps[i] * (a[k - i] + a[k - back + i]);
        if (b != nullptr)
            s = s + centre * b[k];
        out[k] = s;
    }
}
