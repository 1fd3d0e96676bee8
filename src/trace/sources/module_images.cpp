// Which of the built-in configuration images a trace module takes.
#include "trace/sources/module_images.h"

ModuleImage ANA_ModuleImage(int type, int image) {
    if (type == 18) return ANA_OlderModuleImage(image);
    if (type == 19) return ANA_BUILT_IN_IMAGES[ANA_IMAGE_19];
    if (type >= 21 && type <= 23) return ANA_BUILT_IN_IMAGES[ANA_IMAGE_21];
    return ANA_BUILT_IN_IMAGES[ANA_IMAGE_20];
}

ModuleImage ANA_OlderModuleImage(int image) {
    return ANA_BUILT_IN_IMAGES[image == 2 ? ANA_IMAGE_18_ALTERNATIVE : ANA_IMAGE_18];
}
