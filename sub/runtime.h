#pragma once
// The shared runtime in one include: globals and start-up, states and hints,
// messages and reports, text files, disk units and the link record.
#include "sub/autoload.h"
#include "sub/diskunit.h"
#include "sub/globals.h"
#include "sub/linkarea.h"
#include "sub/messages.h"
#include "sub/openfile.h"
#include "sub/states.h"
#include "sub/vbstr.h"
