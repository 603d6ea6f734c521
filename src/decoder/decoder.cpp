// Loading and calling the decoder library comes with the decoder work.
