// The sound file record and the kind dispatch come with the sound-file library.
