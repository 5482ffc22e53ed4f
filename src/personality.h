// Loading the personality the command line names, and what to say when a
// personality file is not found.
#ifndef TROVIX_SRC_PERSONALITY_H
#define TROVIX_SRC_PERSONALITY_H

#include "options.h"
#include "trovix/trovix.h"

// Carries out the steps of the command line in order: loads each
// personality on top of the ones before (html when none is named), and
// ends the process for --help, --version, a wrong argument or a
// personality that cannot be loaded.
trovix_personality *load_personality(const Command &cmd);

#endif
