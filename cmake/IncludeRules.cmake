# What the sources of each folder may include with #include "folder/...": the
# layers of docs/architecture.md, checked at every build by CheckIncludes.cmake.
# This is the only copy of the rules; the architecture's layer table says the
# same in words, and the unit test include_rules_documented holds it to them.
#
# A row is "folder: allowed folders". A folder's own headers and a header
# beside the including file are always allowed. "!folder/Name.h" forbids one
# header of an allowed folder. Only the folder's own files are checked, not
# its subfolders: sim/ and sim/model/ are rows of their own.
set(NV7_INCLUDE_RULES
    # The platform knows no protocol (its library also sees only its folder).
    "platform: "
    # The controller, one class over three folders, and the flows above it.
    "link: boot image platform"
    "boot: link image platform"
    "image: link boot platform"
    "flows: link boot image platform"
    # The dialogs know the settings record and the controller's interfaces,
    # never the controller.
    "dialogs: flows link image platform !link/FlashWrRx1.h"
    "station: dialogs flows link image platform"
    "app: station dialogs flows link boot image platform"
    # The command line is no window: no app/, dialogs/ or station/.
    "cli: flows link boot image platform"
    # The device model is written from the device's side: nothing of the host.
    "sim/model: "
    "sim: sim/model platform"
    "resources: sim/model"
    "bench: cli flows link boot image platform"
    "fuzz: flows link boot image platform"
    # Linked into every test: the core and the device model, no window.
    "tests/support: flows link boot image platform sim/model"
)
