// The trace modules' configuration images (gzip data) that the build embeds: the older module's
// normal and alternative ones, and one each for the type 19, the type 20 and the types 21-23.
#pragma once
#include "trace/sources/module_bus.h"

enum : int { ANA_IMAGE_18, ANA_IMAGE_18_ALTERNATIVE, ANA_IMAGE_19, ANA_IMAGE_20, ANA_IMAGE_21, ANA_IMAGE_COUNT };
extern const ModuleImage ANA_BUILT_IN_IMAGES[ANA_IMAGE_COUNT];
