// The folder of the including file, spelt out.
#include "./ProbedMetadata.h"
