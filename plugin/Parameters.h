#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <type_traits>

// The framework's parameter classes, hardened against hosts that send a
// non-number. Stored as it is, a NaN reads as 0 for a whole-number parameter
// (the cabinet off, every pedal slot on the first pedal), as off for an on/off
// one and as a NaN for a continuous one; an infinity reads as an end of the
// range. Here every non-finite value a host sets reads as the parameter's
// default instead.
//
// The framework's setValue is private to each class and stores into a
// private member, so an override cannot call it. The override below does the
// same two steps (store the value, call valueChanged) and reaches the member
// through an explicit template instantiation, which the language exempts from
// access checking. The classes are the framework's own; nothing else about
// them changes.

namespace bcparams
{
/** Hands out a pointer to a private data member: an explicit instantiation
    of this template names the member, and the friend function returns it. */
template <typename Tag, typename Tag::type Member>
struct MemberAccess
{
    friend typename Tag::type memberOf (Tag) { return Member; }
};

struct FloatValue
{
    using type = std::atomic<float> juce::AudioParameterFloat::*;
    friend type memberOf (FloatValue);
};
struct IntValue
{
    using type = std::atomic<float> juce::AudioParameterInt::*;
    friend type memberOf (IntValue);
};
struct BoolValue
{
    using type = std::atomic<float> juce::AudioParameterBool::*;
    friend type memberOf (BoolValue);
};

template struct MemberAccess<FloatValue, &juce::AudioParameterFloat::value>;
template struct MemberAccess<IntValue, &juce::AudioParameterInt::value>;
template struct MemberAccess<BoolValue, &juce::AudioParameterBool::value>;

/** The normalised value to store: the host's, or the default for a
    non-number. */
inline float finiteOrDefault (float normalised, const juce::AudioProcessorParameter& p)
{
    return std::isfinite (normalised) ? normalised : p.getDefaultValue();
}
} // namespace bcparams

/** One of the framework's parameter classes (Base), storing the default
    instead of a non-number. ValueTag names Base's private value member. The
    steps are the framework's own: store the value (an on/off parameter keeps
    the normalised value itself, the others convert it to their range), then
    tell valueChanged. */
template <typename Base, typename ValueTag>
class FiniteParameter : public Base
{
public:
    using Base::Base;

private:
    void setValue (float newValue) override
    {
        const float v = bcparams::finiteOrDefault (newValue, *this);
        if constexpr (std::is_same_v<Base, juce::AudioParameterBool>)
            this->*memberOf (ValueTag {}) = v;
        else
            this->*memberOf (ValueTag {}) = this->convertFrom0to1 (v);
        this->valueChanged (this->get());
    }
};

/** A continuous parameter that never holds a non-number. */
using BcFloatParameter = FiniteParameter<juce::AudioParameterFloat, bcparams::FloatValue>;

/** A whole-number parameter that never holds a non-number. */
using BcIntParameter = FiniteParameter<juce::AudioParameterInt, bcparams::IntValue>;

/** An on/off parameter that never holds a non-number. */
using BcBoolParameter = FiniteParameter<juce::AudioParameterBool, bcparams::BoolValue>;
