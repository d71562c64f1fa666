#include "door/door_info.h"

DoorInfo door_info;
