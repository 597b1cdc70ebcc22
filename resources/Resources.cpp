/*
 * Gives each built-in picture's byte pointer and byte count under the resource_ names the header
 * declares, taking both from the BinaryData arrays. Each picture is a pair of definitions: a
 * reference to the generated pointer and a copy of its size. The 1x pictures come first, then
 * their 2x versions.
 */
#include "Resources.h"

#include "BinaryData.h"

// References to the generated arrays' pointers: bound at compile time, so they
// are valid whatever order static objects are built in.

const char* const& resource_UI_fond_png = BinaryData::UI_fond_png;
// Each pair must take its pointer and its size from the same generated array, or ImageCache would
// be handed a length that does not belong to the bytes.
const int resource_UI_fond_pngSize = BinaryData::UI_fond_pngSize;

const char* const& resource_jack_png = BinaryData::jack_png;
const int resource_jack_pngSize = BinaryData::jack_pngSize;

const char* const& resource_UI_logo2_png = BinaryData::UI_logo2_png;
const int resource_UI_logo2_pngSize = BinaryData::UI_logo2_pngSize;

// The small-logo name is bound to the UI_logo2 arrays, so both names yield the one pointer and the
// image cache decodes them as a single picture.
const char* const& resource_UI_logo2sm_png = BinaryData::UI_logo2_png;
const int resource_UI_logo2sm_pngSize = BinaryData::UI_logo2_pngSize;

const char* const& resource_UI_pedales_png = BinaryData::UI_pedales_png;
const int resource_UI_pedales_pngSize = BinaryData::UI_pedales_pngSize;

const char* const& resource_UI_pedale_on_png = BinaryData::UI_pedale_on_png;
const int resource_UI_pedale_on_pngSize = BinaryData::UI_pedale_on_pngSize;

const char* const& resource_UI_pedale_off_png = BinaryData::UI_pedale_off_png;
const int resource_UI_pedale_off_pngSize = BinaryData::UI_pedale_off_pngSize;

const char* const& resource_NewComponent_tsup_png = BinaryData::NewComponent_tsup_png;
const int resource_NewComponent_tsup_pngSize = BinaryData::NewComponent_tsup_pngSize;

const char* const& resource_NewComponent_tsdown_png = BinaryData::NewComponent_tsdown_png;
const int resource_NewComponent_tsdown_pngSize = BinaryData::NewComponent_tsdown_pngSize;

const char* const& resource_keyGuiComponent_vsb_png = BinaryData::keyGuiComponent_vsb_png;
const int resource_keyGuiComponent_vsb_pngSize = BinaryData::keyGuiComponent_vsb_pngSize;

// The pictures at 2x: the generator drops the '@' of NAME@2x.png from the names.

const char* const& resource_UI_fond_2x_png = BinaryData::UI_fond2x_png;
const int resource_UI_fond_2x_pngSize = BinaryData::UI_fond2x_pngSize;

const char* const& resource_jack_2x_png = BinaryData::jack2x_png;
const int resource_jack_2x_pngSize = BinaryData::jack2x_pngSize;

const char* const& resource_UI_logo2_2x_png = BinaryData::UI_logo22x_png;
const int resource_UI_logo2_2x_pngSize = BinaryData::UI_logo22x_pngSize;

const char* const& resource_UI_pedales_2x_png = BinaryData::UI_pedales2x_png;
const int resource_UI_pedales_2x_pngSize = BinaryData::UI_pedales2x_pngSize;

const char* const& resource_UI_pedale_on_2x_png = BinaryData::UI_pedale_on2x_png;
const int resource_UI_pedale_on_2x_pngSize = BinaryData::UI_pedale_on2x_pngSize;

const char* const& resource_UI_pedale_off_2x_png = BinaryData::UI_pedale_off2x_png;
const int resource_UI_pedale_off_2x_pngSize = BinaryData::UI_pedale_off2x_pngSize;

const char* const& resource_NewComponent_tsup_2x_png = BinaryData::NewComponent_tsup2x_png;
const int resource_NewComponent_tsup_2x_pngSize = BinaryData::NewComponent_tsup2x_pngSize;

const char* const& resource_NewComponent_tsdown_2x_png = BinaryData::NewComponent_tsdown2x_png;
const int resource_NewComponent_tsdown_2x_pngSize = BinaryData::NewComponent_tsdown2x_pngSize;

const char* const& resource_keyGuiComponent_vsb_2x_png = BinaryData::keyGuiComponent_vsb2x_png;
const int resource_keyGuiComponent_vsb_2x_pngSize = BinaryData::keyGuiComponent_vsb2x_pngSize;
