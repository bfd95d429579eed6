// An internal header reached as if it were public.
#include <texture/decoded_image.h>
